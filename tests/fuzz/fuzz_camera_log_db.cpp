// A camera's log database comes from the network: any file must open or fail cleanly, and every row
// read out must fit its field widths.
#include "ipc/CameraLogDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static directory outlives every run, so each input overwrites the same file; the inner
    // block closes the file before the database opens it.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.db"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CameraLogDatabase database;
    if (!database.open(path))
        return 0;
    // Three fixed queries vary each field, one of them with a very large second field.
    const CameraLogQuery queries[] = {
        {0, 0, 0, 10, 0, 40}, {0, 2000000000, 1, 11, 0, 40}, {100, 5000, 2, 10, 1, 40}};
    for (const CameraLogQuery& query : queries) {
        database.count(query);
        QVector<CameraLogRow> rows;
        database.select(query, rows);
        for (const CameraLogRow& row : rows) {
            // Besides the byte widths, no query may return more rows than its count asks for.
            if (row.user.toUtf8().size() > CameraLogRow::kUserBytes ||
                row.ip.toUtf8().size() > CameraLogRow::kIpBytes ||
                row.detail.toUtf8().size() > CameraLogRow::kDetailBytes || rows.size() > query.count)
                __builtin_trap();
        }
    }
    qint32 oldest = 0;
    qint32 newest = 0;
    qint64 count = 0;
    // Its outputs start at zero and go unchecked; the call need only return without harm.
    database.span(oldest, newest, count);
    return 0;
}
