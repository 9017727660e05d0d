/*
 * Reads a camera's SQLite log without writing to it. open checks that the file exists and opens it
 * immutable, with triggers, views and extension loading turned off. It accepts the file only if
 * "log" is an ordinary table that the log select compiles against. run prepares a statement, binds
 * its integer values and steps through the rows, passing each row to a callback that can stop
 * early. count, select, forEach and span are all built on run. Errors are stored through fail,
 * which appends SQLite's own message while a connection exists.
 */
#include "CameraLogDatabase.h"

#include <QFileInfo>
#include <QUrl>
#include <limits>
#include <sqlite3.h>

namespace {

// Finalizes a statement when its owner leaves scope, so every return path in run and open releases
// the statement.
struct StatementDeleter
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

qint32 integerColumn(sqlite3_stmt* statement, int column)
{
    // Text in a numeric column reads as its leading number (or 0), as the device's own reader does;
    // a value beyond 32 bits is held at the nearest end instead of wrapping.
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    // For example, a stored 5000000000 becomes 2147483647, and -5000000000 becomes -2147483648.
    return qint32(
        qBound<sqlite3_int64>(std::numeric_limits<qint32>::min(), value, std::numeric_limits<qint32>::max()));
}

QString textColumn(sqlite3_stmt* statement, int column, int maxBytes)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    // A NULL column yields a null pointer and is returned as an empty string.
    if (!text)
        return {};
    // A NUL inside the value ends the field, as it does in the fixed record.
    const int end = int(qstrnlen(text, uint(qMin(bytes, maxBytes + 1))));
    return CameraLogStatements::bounded(QByteArray::fromRawData(text, end), maxBytes);
}

CameraLogRow rowOf(sqlite3_stmt* statement)
{
    // Columns are read by position, so the select must list time, main type, sub type, param,
    // user, IP and detail in that order.
    CameraLogRow row;
    row.time = integerColumn(statement, 0);
    row.mainType = integerColumn(statement, 1);
    row.subType = integerColumn(statement, 2);
    row.param = integerColumn(statement, 3);
    row.user = textColumn(statement, 4, CameraLogRow::kUserBytes);
    row.ip = textColumn(statement, 5, CameraLogRow::kIpBytes);
    row.detail = textColumn(statement, 6, CameraLogRow::kDetailBytes);
    return row;
}

} // namespace

CameraLogDatabase::CameraLogDatabase() = default;

CameraLogDatabase::~CameraLogDatabase()
{
    close();
}

void CameraLogDatabase::close()
{
    // sqlite3_close_v2 does nothing when given a null pointer, so close can run when nothing is
    // open, as open and the destructor both rely on.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool CameraLogDatabase::fail(const QString& what)
{
    // The SQLite message is appended only while a connection exists; without one, only the given
    // text is stored.
    m_error = m_db ? what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)) : what;
    return false;
}

bool CameraLogDatabase::open(const QString& path)
{
    // Any log already open is closed first, so a failed open always leaves nothing open.
    close();
    m_error.clear();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(QStringLiteral("No log file at \"%1\"").arg(path));
    // Immutable: the file is only read, so no journal, write-ahead log or lock beside it is consulted.
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // m_db is set even when opening fails, so fail can fetch SQLite's message before close
    // releases the handle.
    m_db = db;
    if (opened != SQLITE_OK) {
        fail(QStringLiteral("Cannot open the log file"));
        close();
        return false;
    }
    // Defensive mode, an untrusted schema and disabled triggers, views and extension loading keep
    // the file's own SQL from running while it is read.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);

    // Only an ordinary table named "log" is read: a view or a virtual table of that name would run
    // the file's own SQL or an unknown module.
    QByteArray kind;
    QByteArray sql;
    // The callback returns false after the first row, so only the first entry matching "log" in
    // any letter case is inspected. If there is no match, kind stays empty.
    const bool read = run({"select type,sql from sqlite_master where name='log' collate nocase", {}},
                          [&](sqlite3_stmt* statement) {
                              kind = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                              sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
                              return false;
                          });
    QString problem;
    if (!read)
        problem = QStringLiteral("The file is not a readable log database (%1)").arg(m_error);
    else if (kind.isEmpty())
        problem = QStringLiteral("The file holds no \"log\" table");
    else if (kind != "table" || sql.trimmed().toLower().startsWith("create virtual"))
        problem = QStringLiteral("The file's \"log\" is not an ordinary table");
    if (problem.isEmpty()) {
        Statement probe;
        sqlite3_stmt* raw = nullptr;
        // Preparing the default select without running it proves that every column the select
        // names exists. The probe's owner finalizes it whether or not preparation succeeded.
        const CameraLogStatement select = CameraLogStatements::select(CameraLogQuery{});
        if (sqlite3_prepare_v2(m_db, select.sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
            problem = QStringLiteral("The \"log\" table lacks the log columns (%1)")
                          .arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        probe.reset(raw);
    }
    if (!problem.isEmpty()) {
        // On any problem the connection is closed, leaving m_db null, and the specific message
        // replaces whatever fail stored earlier.
        close();
        m_error = problem;
        return false;
    }
    return true;
}

bool CameraLogDatabase::run(const CameraLogStatement& statement,
                            const std::function<bool(sqlite3_stmt*)>& onRow)
{
    if (!m_db)
        return fail(QStringLiteral("No log database is open"));
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, statement.sql.constData(), int(statement.sql.size()), &raw, nullptr) !=
        SQLITE_OK)
        return fail(QStringLiteral("Cannot read the log"));
    const Statement prepared(raw);
    // The values bind to parameters 1, 2, … in order, so each statement's placeholders must line
    // up with its values list.
    for (int i = 0; i < statement.values.size(); ++i)
        sqlite3_bind_int(raw, i + 1, statement.values.at(i));
    for (;;) {
        const int stepped = sqlite3_step(raw);
        if (stepped == SQLITE_DONE)
            return true;
        if (stepped != SQLITE_ROW)
            return fail(QStringLiteral("Cannot read the log"));
        // A callback that returns false stops the stepping and still counts as success; count,
        // span and the table check in open use this to read a single row.
        if (!onRow(raw))
            return true;
    }
}

qint64 CameraLogDatabase::count(const CameraLogQuery& query)
{
    qint64 rows = -1;
    const bool read = run(CameraLogStatements::count(query), [&](sqlite3_stmt* statement) {
        rows = sqlite3_column_int64(statement, 0);
        return false;
    });
    // A failed read gives -1, and so does a query that returned no row, because rows keeps its
    // starting value.
    return read ? rows : -1;
}

bool CameraLogDatabase::select(const CameraLogQuery& query, QVector<CameraLogRow>& rows)
{
    // rows is cleared before reading, so a read that fails partway can leave it partly filled;
    // show clears it again.
    rows.clear();
    return run(CameraLogStatements::select(query), [&](sqlite3_stmt* statement) {
        rows.append(rowOf(statement));
        return true;
    });
}

bool CameraLogDatabase::forEach(const CameraLogQuery& query,
                                const std::function<bool(const CameraLogRow&)>& visit)
{
    CameraLogQuery all = query;
    all.count = -1; // SQLite's "no limit"
    return run(CameraLogStatements::select(all),
               [&](sqlite3_stmt* statement) { return visit(rowOf(statement)); });
}

bool CameraLogDatabase::span(qint32& oldest, qint32& newest, qint64& rows)
{
    rows = -1;
    // On an empty log, min and max are NULL and read as 0 through integerColumn, and the count is
    // 0.
    const bool read = run({"select min(time),max(time),count(*) from log", {}}, [&](sqlite3_stmt* statement) {
        oldest = integerColumn(statement, 0);
        newest = integerColumn(statement, 1);
        rows = sqlite3_column_int64(statement, 2);
        return false;
    });
    // Requiring rows >= 0 also rejects a read that produced no row at all.
    return read && rows >= 0;
}
