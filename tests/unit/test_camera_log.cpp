// The camera log reader: statements, paging, filtering against the sqlite3 program's own answers, and
// databases a hostile device could send. Every database here is built by the sqlite3 command line.
#include "base/IniFile.h"
#include "ipc/CameraLogBrowser.h"
#include "ipc/CameraLogDatabase.h"
#include "ipc/CameraLogTypes.h"
#include "support/CameraLogRowsText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The table every database here starts from; id is the rowid, so the inserts below name only the
// seven other columns and sqlite numbers the rows itself.
constexpr char kSchema[] = "create table log(id integer primary key, time integer, main_type integer, "
                           "sub_type integer, sub_param integer, user text, ip text, detail text);";

// Runs the sqlite3 program on the database with the SQL on its standard input; returns its output.
QByteArray sqlite3(const QString& path, const QByteArray& sql)
{
    QProcess process;
    // The SQL goes in on standard input rather than as an argument, so one call can carry a whole
    // script of several statements.
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    process.write(sql);
    // Closing the input is what lets sqlite3 see the end of the script and exit; without it the
    // wait below would run to its 60-second limit.
    process.closeWriteChannel();
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void and this one returns the output.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

// A log of `rows` rows: row i has time 1000 + i, main type 1 + i % 4 and sub types cycling through
// the first three codes of that main type.
QString makeLog(const QTemporaryDir& dir, const QString& name, int rows)
{
    const QString path = dir.filePath(name);
    QByteArray sql = kSchema;
    sql += "with recursive n(i) as (select 0 union all select i+1 from n where i+1<" +
           QByteArray::number(rows) +
           ") insert into log(time,main_type,sub_type,sub_param,user,ip,detail) select 1000+i, 1+i%4, "
           "case i%4 when 0 then 11 when 1 then 100 when 2 then 300 else 200 end + (i/4)%3, i%7, "
           "'user'||(i%5), '10.0.0.'||(i%250), 'detail '||i from n where " +
           QByteArray(rows > 0 ? "1" : "0") + ";";
    sqlite3(path, sql);
    return path;
}

// The rows the sqlite3 program gives for a where-clause, newest first, as
// "time|main|sub|param|user|ip|detail".
QStringList expectedRows(const QString& path, const QByteArray& where, int offset, int count)
{
    // "limit a,b" skips a rows and returns at most b. Times are unique in makeLog, so the order is
    // fully fixed and pages can be compared row by row with what the browser shows.
    const QByteArray out =
        sqlite3(path, "select time,main_type,sub_type,sub_param,user,ip,detail from log " + where +
                          " order by time desc limit " + QByteArray::number(offset) + "," +
                          QByteArray::number(count) + ";");
    // SkipEmptyParts drops the empty piece after the final newline, and an empty result gives an
    // empty list.
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each query reads as start time, end time, main type, sub type, offset and count, going by the
// values every case expects to be bound. Values follow the placeholders: main type, sub type,
// start, end, then offset and count. The count statement has no limit, so it binds only the filter
// values. Main type 0 adds no type clause, sub type 10 adds no sub type clause, and a start of 200
// with an end of 100 adds no time range.
TEST(CameraLogStatements, SixFormsAndCountsBindTheirValues)
{
    const QByteArray head = "select time,main_type,sub_type,sub_param,user,ip,detail from log";
    const QByteArray order = " order by time desc limit ?, ?";
    struct Case
    {
        CameraLogQuery query;
        QByteArray where;
        QVector<qint32> filterValues;
    } cases[] = {
        {{0, 0, 0, 10, 80, 40}, "", {}},
        {{100, 200, 0, 15, 0, 40}, " where time>=? and time<?", {100, 200}},
        {{200, 100, 2, 10, 0, 40}, " where main_type=?", {2}},
        {{0, 0, 1, 11, 40, 40}, " where main_type=? and sub_type=?", {1, 11}},
        {{100, 200, 3, 10, 0, 40}, " where main_type=? and time>=? and time<?", {3, 100, 200}},
        {{100, 200, 4, 201, 0, 40},
         " where main_type=? and sub_type=? and time>=? and time<?",
         {4, 201, 100, 200}},
        // Start equal to end is no time range.
        {{100, 100, 0, 10, 0, 40}, "", {}},
    };
    for (const Case& c : cases) {
        const CameraLogStatement select = CameraLogStatements::select(c.query);
        EXPECT_EQ(select.sql, head + c.where + order);
        EXPECT_EQ(select.values, (c.filterValues + QVector<qint32>{c.query.offset, c.query.count}));
        const CameraLogStatement count = CameraLogStatements::count(c.query);
        EXPECT_EQ(count.sql, "select count(*) from log" + c.where);
        EXPECT_EQ(count.values, c.filterValues);
    }
}

// Position 0 of the sub type box gives 10 for any main type. Event adds the position to 10, so 8
// gives 18. The other main types treat position 1 as their base code: Operation 18 gives 117,
// Information 7 gives 306 and Exception 1 gives 200. Main type 0 also gives 10.
TEST(CameraLogTypes, SubTypeBoxesMapToCodes)
{
    EXPECT_EQ(CameraLogTypes::subTypeFor(1, 0), 10); // "Event", first item: main type only
    EXPECT_EQ(CameraLogTypes::subTypeFor(1, 1), 11);
    EXPECT_EQ(CameraLogTypes::subTypeFor(1, 8), 18);
    EXPECT_EQ(CameraLogTypes::subTypeFor(2, 18), 117);
    EXPECT_EQ(CameraLogTypes::subTypeFor(3, 7), 306);
    EXPECT_EQ(CameraLogTypes::subTypeFor(4, 1), 200);
    EXPECT_EQ(CameraLogTypes::subTypeFor(0, 1), 10);
    CameraLogQuery event;
    event.mainType = 1;
    event.subType = CameraLogTypes::subTypeFor(1, 0);
    // 10 makes the statement filter on main type alone, as the "all sub types" entry.
    EXPECT_EQ(CameraLogStatements::count(event).sql, "select count(*) from log where main_type=?");
}

// The shipped language files name every code a type box can show (the page shows the bare id else):
// "all sub types" 10, Event 11-18, Operation 100-117, Exception 200-206, Information 300-306.
TEST(CameraLogTypes, ShippedLanguagesNameEveryCode)
{
    // The list is 10 plus every code of the four ranges. Each code is read as key 31000 + code in
    // the PROMPT section, so Operation's 117 is key 31117.
    QList<int> codes{10};
    for (const auto& [first, last] : {std::pair{11, 18}, {100, 117}, {200, 206}, {300, 306}})
        for (int code = first; code <= last; ++code)
            codes.append(code);
    for (const char* language : {"English", "German"}) {
        const QString path =
            TestSupport::sourceDir() + QStringLiteral("/resources/Lang/%1.lng").arg(language);
        for (int code : codes) {
            const QString text =
                IniFile::readString(path, QStringLiteral("PROMPT"), QString::number(31000 + code));
            // Text made only of whitespace counts as missing.
            EXPECT_FALSE(text.trimmed().isEmpty()) << language << ' ' << 31000 + code;
        }
    }
}

// The cases fix what supportsFiles decides from the model name and the code list. Matching is case
// sensitive, so IPC-2a and qx1234-Z fail. A listed code is accepted inside a longer hyphenated
// name such as N-QX1234-Z. G1 and x-SP fail, while IPC-G1 and IPC-2-SP pass.
TEST(CameraPlatform, EndingsAndModelCodes)
{
    const QStringList codes{QStringLiteral("QX1234")};
    const struct
    {
        const char* model;
        bool supported;
    } cases[] = {{"IPCA", false},    {"IPC-2A", true}, {"IPC-2B", true},  {"IPC-2C", true},
                 {"IPC-2D", true},   {"IPC-2E", true}, {"IPC-2H", true},  {"IPC-2K", true},
                 {"IPC-2-SP", true}, {"IPC-G1", true}, {"IPC-2F", false}, {"IPC-2a", false},
                 {"G1", false},      {"x-SP", false},  {"QX1234", true},  {"N-QX1234-Z", true},
                 {"qx1234-Z", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CameraPlatform::supportsFiles(QString::fromLatin1(c.model), codes), c.supported) << c.model;
    // With an empty code list the same model is refused, so QX1234 passes only through the list.
    EXPECT_FALSE(CameraPlatform::supportsFiles(QStringLiteral("QX1234"), {}));
}

// Pages hold 40 rows: 41 rows give 2 pages with 1 row on the last, and 81 rows give 3. An empty
// log has 0 pages and sits on page 0, labelled 0/0, rather than on page 1.
TEST(CameraLogBrowser, PagingByRowCount)
{
    QTemporaryDir dir;
    const struct
    {
        int rows;
        int pages;
        int lastPageRows;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {40, 1, 40}, {41, 2, 1}, {81, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        CameraLogBrowser browser;
        ASSERT_TRUE(browser.load(makeLog(dir, QStringLiteral("paging%1.db").arg(c.rows), c.rows)));
        EXPECT_EQ(browser.paging().pageCount(), c.pages);
        EXPECT_EQ(browser.paging().currentPage(), c.pages > 0 ? 1 : 0);
        EXPECT_EQ(browser.paging().label(), QStringLiteral("%1/%2").arg(c.pages > 0 ? 1 : 0).arg(c.pages));
        EXPECT_FALSE(browser.previous());
        // go takes only a whole number from 1 to the page count. Zero, negatives, non-numbers,
        // empty text and one past the last page are refused and leave the page as it was. For the
        // empty log, pages + 1 is 1, so even page 1 is refused.
        for (const char* ignored : {"0", "-1", "x", ""})
            EXPECT_FALSE(browser.go(QString::fromLatin1(ignored))) << ignored;
        EXPECT_FALSE(browser.go(QString::number(c.pages + 1)));
        EXPECT_EQ(browser.paging().currentPage(), c.pages > 0 ? 1 : 0);
        if (c.pages == 0)
            continue;
        // Spaces around the number are accepted.
        EXPECT_TRUE(browser.go(QStringLiteral(" %1 ").arg(c.pages)));
        EXPECT_EQ(browser.paging().currentPage(), c.pages);
        // Jumping to the last page must load its rows, not only move the counter; with 81 rows
        // that is the single oldest row.
        EXPECT_EQ(browser.rows().size(), c.lastPageRows);
        EXPECT_FALSE(browser.next());
        if (c.pages > 1) {
            EXPECT_TRUE(browser.previous());
            EXPECT_EQ(browser.paging().currentPage(), c.pages - 1);
            EXPECT_EQ(browser.rows().size(), 40);
            EXPECT_TRUE(browser.next());
            EXPECT_EQ(browser.paging().currentPage(), c.pages);
        }
    }
}

TEST(CameraLogBrowser, FiltersMatchTheSqliteProgram)
{
    QTemporaryDir dir;
    // 500 rows give each main type 125 rows, so several filters span more than one page.
    const QString path = makeLog(dir, QStringLiteral("filters.db"), 500);
    CameraLogBrowser browser;
    ASSERT_TRUE(browser.load(path));
    // Right after load, with no filter, the browser shows the newest 40 rows, the same as
    // sqlite3's first 40 by time descending.
    EXPECT_EQ(cameraLogRowsText(browser.rows()), expectedRows(path, "", 0, 40));
    const struct
    {
        CameraLogQuery query;
        QByteArray where;
    } cases[] = {
        {{1100, 1300, 0, 10, 0, 40}, "where time>=1100 and time<1300"},
        {{0, 0, 2, 10, 0, 40}, "where main_type=2"},
        {{0, 0, 1, 12, 0, 40}, "where main_type=1 and sub_type=12"},
        {{1100, 1300, 3, 10, 0, 40}, "where main_type=3 and time>=1100 and time<1300"},
        {{1000, 1450, 4, 202, 0, 40}, "where main_type=4 and sub_type=202 and time>=1000 and time<1450"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where.constData());
        ASSERT_TRUE(browser.search(c.query));
        // The expected page count comes from sqlite3's own count, rounded up. For example,
        // main_type=2 matches 125 of the 500 rows, and (125 + 39) / 40 = 4 pages.
        const int total = sqlite3(path, "select count(*) from log " + c.where + ";").trimmed().toInt();
        EXPECT_EQ(browser.paging().pageCount(), (total + 39) / 40);
        EXPECT_EQ(cameraLogRowsText(browser.rows()), expectedRows(path, c.where, 0, 40));
        // Only filters that have a second page check it; next returns false on the last page, and
        // then no comparison is made.
        if (browser.next())
            EXPECT_EQ(cameraLogRowsText(browser.rows()), expectedRows(path, c.where, 40, 40));
    }
    qint32 oldest = 0;
    qint32 newest = 0;
    qint64 rows = 0;
    // span reports the oldest time, newest time and row count of the whole table, even right after
    // a filtered search: times run from 1000 to 1000 + 499.
    ASSERT_TRUE(browser.database().span(oldest, newest, rows));
    EXPECT_EQ(oldest, 1000);
    EXPECT_EQ(newest, 1499);
    EXPECT_EQ(rows, 500);
}

TEST(CameraLogDatabase, HostileFilesGiveAClearError)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.db"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no SQLite header, so opening must fail with the unreadable-file
    // message.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const struct
    {
        const char* name;
        QByteArray sql;
        const char* error;
    } cases[] = {
        {"notable.db", "create table other(a);", "no \"log\" table"},
        {"view.db",
         "create table t(time,main_type,sub_type,sub_param,user,ip,detail); create view log as select * from "
         "t;",
         "not an ordinary table"},
        {"virtual.db",
         "create virtual table log using fts5(time,main_type,sub_type,sub_param,user,ip,detail);",
         "not an ordinary table"},
        {"columns.db", "create table log(time, main_type);", "lacks the log columns"},
    };
    CameraLogDatabase database;
    EXPECT_FALSE(database.open(junk));
    EXPECT_TRUE(database.error().contains(QLatin1String("not a readable log database")))
        << database.error().toStdString();
    // A path with no file behind it fails as well; only the result is checked here, not the
    // message.
    EXPECT_FALSE(database.open(dir.filePath(QStringLiteral("missing.db"))));
    // One database object is reused across the cases. A view or a virtual table named log is
    // refused, and so is a log table lacking the columns. Each failed open must leave the object
    // refusing queries, which the count of -1 checks.
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        sqlite3(path, c.sql);
        EXPECT_FALSE(database.open(path)) << c.name;
        EXPECT_TRUE(database.error().contains(QLatin1String(c.error)))
            << c.name << database.error().toStdString();
        EXPECT_EQ(database.count(CameraLogQuery{}), -1);
    }
}

TEST(CameraLogDatabase, OddValuesAreBoundedAndReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.db"));
    // 10 KB of detail, text in numeric columns, a 33-byte user whose last character is two bytes, an
    // out-of-range time, NULLs, and a NUL inside a text.
    sqlite3(path, QByteArray(kSchema) +
                      "insert into log(time,main_type,sub_type,sub_param,user,ip,detail) values "
                      "(3000,'two','12abc',NULL,'" +
                      QByteArray(30, 'u') +
                      "é','ip',printf('%.10000c','d')),"
                      "(9999999999,1,11,-5,NULL,NULL,NULL),"
                      "(2000,1,11,0,'a'||char(0)||'b','10.0.0.1',x'ff41'),"
                      "(1000,1,11,0,'','',cast(zeroblob(255) as text)),"
                      "(500,1,11,0,'','',cast(x'" +
                      QByteArray(400, 'f') + "' as text));");
    CameraLogDatabase database;
    ASSERT_TRUE(database.open(path)) << database.error().toStdString();
    QVector<CameraLogRow> rows;
    ASSERT_TRUE(database.select(CameraLogQuery{}, rows));
    ASSERT_EQ(rows.size(), 5);
    // 9999999999 sorts first and comes back as the largest qint32 instead of wrapping. A param of
    // -5 survives, and a NULL user reads as empty.
    EXPECT_EQ(rows[0].time, std::numeric_limits<qint32>::max());
    EXPECT_EQ(rows[0].param, -5);
    EXPECT_TRUE(rows[0].user.isEmpty());
    EXPECT_EQ(rows[1].time, 3000);
    // Text in integer columns reads as sqlite converts it: 'two' has no leading digits and gives
    // 0, while '12abc' gives 12.
    EXPECT_EQ(rows[1].mainType, 0);
    EXPECT_EQ(rows[1].subType, 12);
    EXPECT_EQ(rows[1].user, QString(30, QLatin1Char('u'))); // "é" would pass the 31st byte
    // 10000 characters of detail are cut to 255.
    EXPECT_EQ(rows[1].detail, QString(255, QLatin1Char('d')));
    // Text stops at the embedded NUL, so 'a', NUL, 'b' reads as "a".
    EXPECT_EQ(rows[2].user, QStringLiteral("a"));
    // x'ff41' reads as two characters: the invalid 0xff byte becomes one character, and the 'A' is
    // the other.
    EXPECT_EQ(rows[2].detail.size(), 2);
    // 255 zero bytes cast to text begin with a NUL, so the detail is empty.
    EXPECT_TRUE(rows[3].detail.isEmpty());
    // 200 bytes that are no UTF-8 become replacement characters of 3 bytes each: 85 fill 255 bytes.
    EXPECT_EQ(rows[4].detail, QString(85, QChar(0xFFFD)));
}

TEST(CameraLogBrowser, AFailedLoadKeepsThePreviousPage)
{
    QTemporaryDir dir;
    CameraLogBrowser browser;
    // 100 rows give 3 pages. The browser stands on page 2 when it tries to load a file without a
    // log table.
    ASSERT_TRUE(browser.load(makeLog(dir, QStringLiteral("good.db"), 100)));
    ASSERT_TRUE(browser.next());
    const QVector<CameraLogRow> shown = browser.rows();
    const QString broken = dir.filePath(QStringLiteral("broken.db"));
    sqlite3(broken, "create table other(a);");
    EXPECT_FALSE(browser.load(broken));
    EXPECT_FALSE(browser.error().isEmpty());
    // Neither the rows nor the label change on the failed load.
    EXPECT_EQ(browser.rows(), shown);
    EXPECT_EQ(browser.paging().label(), QStringLiteral("2/3"));
    // Paging still works and reaches page 3, so the browser keeps using the log it had open
    // before.
    EXPECT_TRUE(browser.next());
    EXPECT_EQ(browser.paging().label(), QStringLiteral("3/3"));
}

} // namespace
