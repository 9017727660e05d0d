/*
 * Builds the bytes of a SQLite database file that stands for a camera's event log, entirely in
 * memory. build picks a schema from the spec's hostile kind. Only for the sound, textNumbers and
 * longDetail kinds does it let fill insert seeded rows into a "log" table. It then serializes the
 * database into a QByteArray. The notDatabase kind skips SQLite and returns seeded random bytes
 * instead; all randomness comes from spec.seed, so one spec gives the same rows.
 */
#include "SimCameraLog.h"

#include <QRandomGenerator>
#include <memory>
#include <sqlite3.h>

namespace {

// Deleters for std::unique_ptr, so every return path of build and fill closes the database or
// finalizes the statement.
struct DatabaseCloser
{
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementDeleter
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The seven data columns after the integer key; fill binds them in this order as parameters 1 to
// 7.
constexpr char kTable[] = "create table log(id integer primary key, time integer, main_type integer, "
                          "sub_type integer, sub_param integer, user text, ip text, detail text);";

struct SubTypes
{
    int base;
    int count;
};
// Main types 1 to 4 and their sub-type codes.
constexpr SubTypes kSubTypes[4] = {{11, 8}, {100, 18}, {300, 7}, {200, 7}};

// Inserts spec.rows rows and returns false on the first failed prepare or step. Each row draws
// from the seed, in a fixed order, the main type, sub type, user, address, sub_param and time
// step, so reordering these draws changes every generated log.
bool fill(sqlite3* db, const SimCameraLogSpec& spec)
{
    const bool textNumbers = spec.hostile == QLatin1String("textNumbers");
    const bool longDetail = spec.hostile == QLatin1String("longDetail");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "insert into log(time,main_type,sub_type,sub_param,user,ip,detail) "
                           "values(?,?,?,?,?,?,?)",
                           -1, &raw, nullptr) != SQLITE_OK)
        return false;
    const std::unique_ptr<sqlite3_stmt, StatementDeleter> insert(raw);
    QRandomGenerator random(spec.seed);
    static const char* const kUsers[] = {"admin", "operator", "guest", "system"};
    qint64 time = SimCameraLog::kNewestTime;
    for (int i = 0; i < spec.rows; ++i) {
        const int main = int(random.bounded(4));
        const int sub = kSubTypes[main].base + int(random.bounded(kSubTypes[main].count));
        const QByteArray user = kUsers[random.bounded(4)];
        const QByteArray ip = "192.168.1." + QByteArray::number(random.bounded(1, 255));
        QByteArray detail = "entry " + QByteArray::number(i) + " of type " + QByteArray::number(sub);
        // longDetail gives only the first row a 10 KiB detail of 'L' bytes.
        if (longDetail && i == 0)
            detail = QByteArray(10 * 1024, 'L');
        // textNumbers puts text into the integer time and main_type columns of every even row;
        // SQLite stores it as text because it cannot be read as a number.
        if (textNumbers && i % 2 == 0) {
            sqlite3_bind_text(raw, 1, "yesterday", -1, SQLITE_STATIC);
            sqlite3_bind_text(raw, 2, "main", -1, SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(raw, 1, time);
            sqlite3_bind_int(raw, 2, main + 1);
        }
        sqlite3_bind_int(raw, 3, sub);
        sqlite3_bind_int(raw, 4, int(random.bounded(16)));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because user, ip and detail
        // go out of scope on each pass; the literals above can stay SQLITE_STATIC.
        sqlite3_bind_text(raw, 5, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 6, ip.constData(), int(ip.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 7, detail.constData(), int(detail.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_DONE)
            return false;
        sqlite3_reset(raw);
        // Time falls by 1 to 119 per row, so the first row is the newest, at kNewestTime.
        time -= random.bounded(1, 120);
    }
    return true;
}

} // namespace

QByteArray SimCameraLog::build(const SimCameraLogSpec& spec)
{
    // notDatabase returns 4096 seeded random bytes and never touches SQLite.
    if (spec.hostile == QLatin1String("notDatabase")) {
        QRandomGenerator random(spec.seed);
        QByteArray bytes(4096, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    }
    sqlite3* raw = nullptr;
    // open_v2 can hand back a handle even when it fails, so that handle is closed before returning
    // empty.
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return {};
    }
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    const char* schema = kTable;
    // Each broken kind swaps the schema: no log table at all, log as a view over events, or log as
    // an FTS5 virtual table. If FTS5 is not built into SQLite, the exec fails and build returns
    // empty.
    if (spec.hostile == QLatin1String("noTable"))
        schema = "create table events(time integer, detail text);";
    else if (spec.hostile == QLatin1String("view"))
        schema = "create table events(time,main_type,sub_type,sub_param,user,ip,detail);"
                 "create view log as select * from events;";
    else if (spec.hostile == QLatin1String("virtual"))
        schema = "create virtual table log using fts5(time,main_type,sub_type,sub_param,user,ip,detail);";
    if (sqlite3_exec(raw, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return {};
    // Only these kinds get rows and the broken schemas stay empty; an unrecognised hostile text
    // such as "foo" gets the sound schema with no rows.
    const bool plainLog = spec.hostile.isEmpty() || spec.hostile == QLatin1String("textNumbers") ||
                          spec.hostile == QLatin1String("longDetail");
    if (plainLog) {
        sqlite3_exec(raw, "begin;", nullptr, nullptr, nullptr);
        // rows is clamped to 0..kMaxRows, so a negative count inserts nothing. If fill fails, the
        // early return closes the database with the transaction uncommitted.
        if (!fill(raw, SimCameraLogSpec{qBound(0, spec.rows, kMaxRows), spec.seed, spec.hostile}))
            return {};
        sqlite3_exec(raw, "commit;", nullptr, nullptr, nullptr);
    }
    sqlite3_int64 size = 0;
    // With flags 0, serialize returns a copy of the main database allocated by SQLite;
    // sqlite3_free releases it after it is copied into the QByteArray.
    const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> bytes(
        sqlite3_serialize(raw, "main", &size, 0), &sqlite3_free);
    if (!bytes)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.get()), int(size));
}
