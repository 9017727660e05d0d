/*
 * Builds the file paths under a base folder where files pulled from a camera are stored, and
 * writes a filtered log out as CSV text. The three saved paths share the stamped() helper, which
 * joins the base, a fixed folder, the IP, the time formatted with kStampFormat and an ending; the
 * browsed log path is keyed by the MAC instead. exportCsv drives CameraLogDatabase::forEach,
 * appends one CsvText line per row to an in-memory text, and writes that text through WholeFile
 * only after every row was read, so a failed read writes no file.
 */
#include "CameraLogFiles.h"

#include "base/CsvText.h"
#include "base/WholeFile.h"
#include "discovery/records/ZvMac.h"

namespace {

constexpr char kStampFormat[] = "yyyy-MM-dd_HH-mm-ss";

QString stamped(const QString& base, const char* folder, const QString& ip, const QDateTime& now,
                const QString& ending)
{
    return base + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + ip + QLatin1Char('_') +
           now.toString(QLatin1String(kStampFormat)) + ending;
}

} // namespace

QString CameraLogFiles::browsedLogPath(const QString& base, const QString& mac)
{
    quint8 bytes[ZvMac::kSize];
    // A text that does not parse as a MAC gives an empty path, which callers must take as no file.
    if (!ZvMac::fromColonText(mac, bytes))
        return {};
    return base + QStringLiteral("/TempFiles/") + ZvMac::toHexLower(bytes) + QStringLiteral("_Log.db");
}

QString CameraLogFiles::savedLogPath(const QString& base, const QString& ip, const QDateTime& now)
{
    return stamped(base, "LogFiles", ip, now, QStringLiteral("_Log.db"));
}

QString CameraLogFiles::savedConfigPath(const QString& base, const QString& ip, const QDateTime& now)
{
    return stamped(base, "ConfigFiles", ip, now, QStringLiteral("_Config.txt"));
}

QString CameraLogFiles::savedCustomPath(const QString& base, const QString& ip, const QDateTime& now,
                                        const QString& remotePath)
{
    QString name;
    // Only the text after the last '/' is used; for a remote path without '/', section(-1) gives
    // the whole text. Spaces, non-ASCII letters and separators such as '\\' or ':' are dropped, so
    // the kept name cannot leave the folder.
    for (const QChar c : remotePath.section(QLatin1Char('/'), -1)) {
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
            c == QLatin1Char('_'))
            name += c;
    }
    // Example: a remote path ending in ".." keeps "..", which starts with '.', and becomes
    // "Custom.."; a name with nothing left becomes "Custom".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Custom"));
    return stamped(base, "CustomDownloadFiles", ip, now, QLatin1Char('_') + name);
}

QStringList CameraLogFiles::csvHeader()
{
    return {QStringLiteral("Time"),  QStringLiteral("Main Type"), QStringLiteral("Sub Type"),
            QStringLiteral("Param"), QStringLiteral("User"),      QStringLiteral("IP"),
            QStringLiteral("Detail")};
}

QStringList CameraLogFiles::csvFields(const CameraLogRow& row)
{
    // The time is read as seconds since the epoch in UTC, so the CSV text is the same whatever the
    // machine's time zone.
    return {QDateTime::fromSecsSinceEpoch(row.time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            QString::number(row.mainType),
            QString::number(row.subType),
            QString::number(row.param),
            row.user,
            row.ip,
            row.detail};
}

bool CameraLogFiles::exportCsv(CameraLogDatabase& database, const CameraLogQuery& filter, const QString& path,
                               QString* error)
{
    QString text = CsvText::line(csvHeader());
    CameraLogQuery all = filter;
    // The offset is reset so the export starts at the first row of the filter, not at the page
    // being shown.
    all.offset = 0;
    if (!database.forEach(all, [&](const CameraLogRow& row) {
            text += CsvText::line(csvFields(row));
            return true;
        })) {
        // On failure the database's error text is handed out and nothing is written.
        if (error)
            *error = database.error();
        return false;
    }
    return WholeFile::write(path, text.toUtf8(), error);
}
