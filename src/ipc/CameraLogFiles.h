#pragma once

#include "CameraLogDatabase.h"

#include <QDateTime>
#include <QString>

// Where the files pulled from a camera go, under the program's writable folder, and the log's export
// to comma-separated text.
namespace CameraLogFiles {

// "<base>/TempFiles/<MAC, lower case, no colons>_Log.db", the log the page browses; empty for a MAC
// that is not one.
QString browsedLogPath(const QString& base, const QString& mac);
// "<base>/LogFiles/<ip>_<yyyy-MM-dd_HH-mm-ss>_Log.db"
QString savedLogPath(const QString& base, const QString& ip, const QDateTime& now);
// "<base>/ConfigFiles/<ip>_<yyyy-MM-dd_HH-mm-ss>_Config.txt"
QString savedConfigPath(const QString& base, const QString& ip, const QDateTime& now);
// "<base>/CustomDownloadFiles/<ip>_<yyyy-MM-dd_HH-mm-ss>_<last part of the remote path>": only
// letters, digits, '.', '-' and '_' of that part are kept, so the camera's path never picks the folder.
QString savedCustomPath(const QString& base, const QString& ip, const QDateTime& now,
                        const QString& remotePath);

// Every row of the filter (all pages) as CSV with a header line; false with *error set on failure.
// The file is written whole.
bool exportCsv(CameraLogDatabase& database, const CameraLogQuery& filter, const QString& path,
               QString* error);
// The CSV header and one row, as written by exportCsv (time as UTC "yyyy-MM-dd hh:mm:ss").
QStringList csvHeader();
QStringList csvFields(const CameraLogRow& row);

} // namespace CameraLogFiles
