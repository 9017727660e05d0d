// Reading a camera's 1,000,000-row log through the program's reader, against the same statements
// through the bare SQLite C API: counting the rows of a filter, and reading page 1 and page 25,000 of
// it. The reader's checks and bounded copies should add little. Budget: at most 1.2 times each.
#include "BenchRatios.h"
#include "ipc/CameraLogDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sqlite3.h>

namespace {

// Each reader time divided by its bare counterpart must stay at or below this. The comparison
// itself is done by BenchRatios.
constexpr double kBudget = 1.2;
constexpr int kRows = 1000000;
// Row times fill the 1,000,000 seconds ending at this value.
constexpr qint32 kNewest = 1765000000;

// Every row lies in the filter's time range, so page 25,000 (rows 999,960 to 999,999) exists.
CameraLogQuery filterAt(int page)
{
    // startTime lies below every row and endTime is exclusive (time<?), so all 1,000,000 rows
    // match. The bare queries ignore the third and fourth values. Page 25,000 gives offset 999,960
    // with a count of 40.
    return CameraLogQuery{kNewest - kRows, kNewest + 1, 0, 10, (page - 1) * 40, 40};
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;

    // Builds the database file once. fixture() keeps the only instance, so every benchmark reads
    // the same file.
    Fixture() : path(dir.filePath(QStringLiteral("log.db")))
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // "begin;" opens one transaction, so the million inserts commit together instead of one
        // commit per row.
        sqlite3_exec(db,
                     "create table log(id integer primary key, time integer, main_type integer, sub_type "
                     "integer, sub_param integer, user text, ip text, detail text); begin;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db, "insert into log(time,main_type,sub_type,sub_param,user,ip,detail) values(?,?,?,?,?,?,?)", -1,
            &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            // 7919 shares no factor with 1,000,000, so i*7919 mod kRows visits each value exactly
            // once in scrambled order. Each time is therefore unique, and "order by time desc" has
            // real sorting to do. The qint64 cast keeps i*7919, up to about 7.9e9, from
            // overflowing int.
            sqlite3_bind_int(insert, 1, kNewest - int((qint64(i) * 7919) % kRows));
            sqlite3_bind_int(insert, 2, 1 + i % 4);
            sqlite3_bind_int(insert, 3, 100 + i % 18);
            sqlite3_bind_int(insert, 4, i % 16);
            // SQLITE_STATIC is right here because these literals outlive the statement, so SQLite
            // need not copy them.
            sqlite3_bind_text(insert, 5, "operator", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, "192.168.1.20", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, "configuration changed by the web client", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // Resetting lets the one prepared statement insert the next row, and the next bind
            // calls replace the old values.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Fixture& fixture()
{
    // Built on the first call. main calls this before any benchmark, so building a million rows is
    // never timed.
    static Fixture f;
    return f;
}

// The record a bare reader fills, field widths as the program's.
struct BareRow
{
    int time, mainType, subType, param;
    char user[32];
    char ip[64];
    char detail[256];
};

void copyText(sqlite3_stmt* statement, int column, char* field, size_t width)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // A NULL column becomes an empty string. At most width-1 bytes are copied and the next line
    // terminates the string, so a 300-byte detail keeps only 255 bytes.
    std::strncpy(field, text ? text : "", width - 1);
    field[width - 1] = '\0';
}

struct Bare
{
    sqlite3* db = nullptr;
    // Opens the fixture read-only for one benchmark, and the destructor closes it.
    Bare() { sqlite3_open_v2(fixture().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~Bare() { sqlite3_close(db); }

    long long count(const CameraLogQuery& query) const
    {
        sqlite3_stmt* statement = nullptr;
        // The statement is prepared and finalized on every call, so that cost falls inside each
        // timed iteration.
        sqlite3_prepare_v2(db, "select count(*) from log where time>=? and time<?", -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, query.startTime);
        sqlite3_bind_int(statement, 2, query.endTime);
        // -1 means the step produced no row.
        long long rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

    int select(const CameraLogQuery& query, std::vector<BareRow>& rows) const
    {
        // Clearing keeps the vector's capacity, so repeated iterations reuse the same storage.
        rows.clear();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            db,
            "select time,main_type,sub_type,sub_param,user,ip,detail from log where time>=? and "
            "time<? order by time desc limit ?, ?",
            -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, query.startTime);
        sqlite3_bind_int(statement, 2, query.endTime);
        // In SQLite, "limit ?, ?" takes the offset first and the count second, so page 25,000
        // skips 999,960 sorted rows.
        sqlite3_bind_int(statement, 3, query.offset);
        sqlite3_bind_int(statement, 4, query.count);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            BareRow row{};
            row.time = int(sqlite3_column_int64(statement, 0));
            row.mainType = sqlite3_column_int(statement, 1);
            row.subType = sqlite3_column_int(statement, 2);
            row.param = sqlite3_column_int(statement, 3);
            copyText(statement, 4, row.user, sizeof(row.user));
            copyText(statement, 5, row.ip, sizeof(row.ip));
            copyText(statement, 6, row.detail, sizeof(row.detail));
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return int(rows.size());
    }
};

void BM_CountBare(benchmark::State& state)
{
    Bare bare;
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.count(filterAt(1)));
}
BENCHMARK(BM_CountBare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CountReader(benchmark::State& state)
{
    CameraLogDatabase database;
    // A skip before the loop means the loop is never entered, so a failed open records no timings.
    if (!database.open(fixture().path))
        state.SkipWithError("open failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(database.count(filterAt(1)));
}
BENCHMARK(BM_CountReader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void bareSelect(benchmark::State& state, int page)
{
    Bare bare;
    std::vector<BareRow> rows;
    for (auto _ : state) {
        // Any page that is not exactly 40 rows marks the benchmark as failed.
        if (bare.select(filterAt(page), rows) != 40)
            state.SkipWithError("short page");
    }
}

void readerSelect(benchmark::State& state, int page)
{
    CameraLogDatabase database;
    if (!database.open(fixture().path))
        state.SkipWithError("open failed");
    QVector<CameraLogRow> rows;
    for (auto _ : state) {
        // A false return from the reader and a short page are both treated as failures.
        if (!database.select(filterAt(page), rows) || rows.size() != 40)
            state.SkipWithError("short page");
    }
}

void BM_Page1Bare(benchmark::State& state)
{
    bareSelect(state, 1);
}
BENCHMARK(BM_Page1Bare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Page1Reader(benchmark::State& state)
{
    readerSelect(state, 1);
}
BENCHMARK(BM_Page1Reader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Page25000Bare(benchmark::State& state)
{
    bareSelect(state, 25000);
}
BENCHMARK(BM_Page25000Bare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Page25000Reader(benchmark::State& state)
{
    readerSelect(state, 25000);
}
BENCHMARK(BM_Page25000Reader)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Creates the million-row file before any timing starts.
    fixture();
    // Each entry pairs a reader benchmark (numerator) with its bare counterpart (denominator)
    // under the 1.2 budget. The returned value becomes the exit status.
    return BenchRatios::runAndPrintRatios(
        &argc, argv,
        {{"count 1,000,000 rows of a filter / bare SQLite", "BM_CountReader", "BM_CountBare", kBudget},
         {"page 1 of the filter / bare SQLite", "BM_Page1Reader", "BM_Page1Bare", kBudget},
         {"page 25,000 of the filter / bare SQLite", "BM_Page25000Reader", "BM_Page25000Bare", kBudget}});
}
