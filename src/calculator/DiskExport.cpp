/*
 * Builds and writes the disk calculator's export. buildText passes every header and row cell
 * through CsvText::neutralised and joins the cells with tabs. It then appends a blank line and the
 * result block, whose labels come from langText with English defaults. writeText stores the text
 * as UTF-8 bytes through WholeFile.
 */
#include "calculator/DiskExport.h"

#include "base/CsvText.h"
#include "base/Language.h"
#include "base/WholeFile.h"

namespace DiskExport {

bool Results::complete() const
{
    // Any field still at -1 means no calculation has set it.
    return tb >= 0 && gb >= 0 && hoursPerDay >= 0 && months >= 0 && weeks >= 0 && days >= 0;
}

QString defaultFileName(const QDateTime& localTime)
{
    // The zero-padded, 24-hour stamp makes exported names sort in time order.
    return QStringLiteral("Calculator_For_Disk_") + localTime.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
           QStringLiteral(".xls");
}

QString buildText(const QStringList& headers, const QList<QStringList>& rows, const Results& results)
{
    const QString tab = QStringLiteral("\t");
    const QString newline = QStringLiteral("\n");
    // Cells come from what users typed and devices reported: none may run as a formula.
    const auto line = [&](const QStringList& cells) -> QString {
        QStringList safe;
        safe.reserve(cells.size());
        for (const QString& cell : cells)
            safe.append(CsvText::neutralised(cell));
        return safe.join(tab) + newline;
    };
    QString text = line(headers);
    for (const QStringList& row : rows)
        text += line(row);
    // A blank line separates the channel table from the result block.
    text += newline;
    // Result numbers and catalogue labels are written as they are, without neutralising.
    text += langText(100044, QStringLiteral("Disk Space")) + tab + QString::number(results.tb) +
            QStringLiteral("TB") + tab + QString::number(results.gb) + QStringLiteral("GB") + newline;
    const QList<QPair<QString, qint64>> lines{
        {langText(100045, QStringLiteral("Record(Hours Each Day)")), results.hoursPerDay},
        {langText(100046, QStringLiteral("Month(s)")), results.months},
        {langText(100047, QStringLiteral("Week(s)")), results.weeks},
        {langText(100048, QStringLiteral("Day(s)")), results.days},
    };
    for (const auto& line : lines)
        text += line.first + tab + QString::number(line.second) + newline;
    return text;
}

bool writeText(const QString& path, const QString& text)
{
    return WholeFile::write(path, text.toUtf8());
}

} // namespace DiskExport
