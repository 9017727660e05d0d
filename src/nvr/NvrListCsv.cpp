/*
 * Writes the recorder list as a UTF-8 CSV file through CsvText and WholeFile: a translated header
 * row, then each given row. It also proposes a file name stamped with the moment given.
 */
#include "nvr/NvrListCsv.h"

#include "base/CsvText.h"
#include "base/Language.h"
#include "base/WholeFile.h"

QStringList NvrListCsv::header()
{
    return {langText(20065, QStringLiteral("No.")),        langText(110000, QStringLiteral("Device Name")),
            langText(111001, QStringLiteral("Status")),    langText(110001, QStringLiteral("MAC")),
            langText(110002, QStringLiteral("IP")),        langText(110003, QStringLiteral("Port")),
            langText(110004, QStringLiteral("Http Port")), langText(110005, QStringLiteral("Netmask")),
            langText(110006, QStringLiteral("Gateway")),   langText(110008, QStringLiteral("Model")),
            langText(110010, QStringLiteral("Version")),   langText(110011, QStringLiteral("Run-up Time"))};
}

bool NvrListCsv::write(const QString& path, const QList<QStringList>& rows)
{
    // Rows are written as given; their column count is not checked against the twelve headers.
    QString text = CsvText::line(header());
    for (const QStringList& row : rows)
        text += CsvText::line(row);
    return WholeFile::write(path, text.toUtf8());
}

QString NvrListCsv::proposedFileName(const QDateTime& now)
{
    // hh without AM/PM is 24-hour. The name is NVR_List_, eight date digits, an underscore, six
    // time digits, then .csv.
    return QStringLiteral("NVR_List_%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}
