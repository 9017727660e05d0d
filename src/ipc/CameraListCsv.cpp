/*
 * Builds the camera-list spreadsheet: a header line in the current language, then one line per
 * row, each produced by CsvText::line. The finished text is written as UTF-8 in a single WholeFile
 * call.
 */
#include "ipc/CameraListCsv.h"

#include "base/CsvText.h"
#include "base/Language.h"
#include "base/WholeFile.h"

namespace CameraListCsv {

QStringList header()
{
    // SN has no language id and stays in English. The order of this list is the column order every
    // row must follow.
    return {langText(20065, QStringLiteral("No.")),
            langText(110000, QStringLiteral("Device Name")),
            langText(111001, QStringLiteral("Status")),
            langText(110001, QStringLiteral("MAC")),
            langText(110002, QStringLiteral("IP")),
            langText(110003, QStringLiteral("Port")),
            langText(110005, QStringLiteral("Netmask")),
            langText(110006, QStringLiteral("Gateway")),
            langText(110008, QStringLiteral("Model")),
            langText(20007, QStringLiteral("Version")),
            QStringLiteral("SN"),
            langText(63038, QStringLiteral("Hardware Version"))};
}

QString text(const QList<QStringList>& rows)
{
    QString out = CsvText::line(header());
    for (const QStringList& row : rows)
        out += CsvText::line(row);
    return out;
}

bool write(const QString& path, const QList<QStringList>& rows)
{
    return WholeFile::write(path, text(rows).toUtf8());
}

QString proposedFileName(const QDateTime& now)
{
    // The hh field counts hours 0–23, so an afternoon export never takes a morning file's name.
    // Two exports within the same second do get the same name.
    return QStringLiteral("IPC_List_%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

} // namespace CameraListCsv
