/*
 * Maps disk-calculator channel settings onto rows of a QTableWidget and back. writeRow fills a
 * row's cells from one stream of a DiskChannelSettings, and readRow rebuilds settings from those
 * cells. The stream and record type are also stored as integers in Qt::UserRole, so readRow and
 * retranslateRow work from those integers rather than from translated text. calculationRows,
 * rowTexts and rowLabel read the same cells for the formulas, export and row lists.
 */
#include "calculator/ui/DiskChannelTable.h"

#include "base/Language.h"
#include "calculator/BitrateTables.h"

#include <QTableWidget>

namespace DiskChannelTable {

namespace {
// Any value other than Secondary, including PrimaryAndSecondary, is shown with the primary label.
QString streamText(int stream)
{
    return stream == DiskChannelSettings::Secondary ? langText(100027, QStringLiteral("Secondary"))
                                                    : langText(100026, QStringLiteral("Primary"));
}

QString recordTypeText(bool event)
{
    return event ? langText(60063, QStringLiteral("Event")) : langText(60062, QStringLiteral("Continuous"));
}

// The item is created only on the first write and reused after that, so its check state and other
// item state survive rewrites. New items lack Qt::ItemIsEditable, so the user cannot edit them.
// kind is always written, so a call without it clears any earlier UserRole data.
void setCell(QTableWidget* table, int row, int column, const QString& text, const QVariant& kind = QVariant())
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
    item->setText(text);
    item->setData(Qt::UserRole, kind);
}

QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// A missing item, or one without UserRole data, gives 0, which reads as the Primary stream and
// continuous recording.
int cellKind(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}
} // namespace

QStringList headers()
{
    // The first, empty header belongs to the check column; the ten entries follow the Column order
    // up to ColumnCount.
    return {QString(),
            langText(135002, QStringLiteral("Channel NO.")),
            langText(103009, QStringLiteral("Channel Name")),
            langText(100030, QStringLiteral("Record Stream Type")),
            langText(100033, QStringLiteral("Video Codec")),
            langText(100032, QStringLiteral("Frame Size")),
            langText(103012, QStringLiteral("Frame Rate")),
            langText(100031, QStringLiteral("Bit Rate(kbps)")),
            langText(100039, QStringLiteral("Record Type")),
            langText(100040, QStringLiteral("Event"))};
}

void writeRow(QTableWidget* table, int row, int channelNumber, const DiskChannelSettings& settings,
              int stream)
{
    // Only the chosen stream's group is shown; the other group of settings is not written anywhere
    // in the row.
    const DiskStreamSettings& values =
        stream == DiskChannelSettings::Secondary ? settings.secondary : settings.primary;
    const QStringList& codecs = BitrateTables::videoCodecs();
    setCell(table, row, NumberColumn, QString::number(channelNumber));
    setCell(table, row, NameColumn, settings.name);
    setCell(table, row, StreamTypeColumn, streamText(stream), stream);
    // A codec index outside the list shows the first codec, so readRow later returns index 0 for
    // it.
    setCell(table, row, CodecColumn, codecs.value(values.codec, codecs.first()));
    setCell(table, row, FrameSizeColumn, values.frameSize);
    setCell(table, row, FrameRateColumn, QString::number(values.frameRate));
    setCell(table, row, BitRateColumn, QString::number(values.bitRateKbps));
    setCell(table, row, RecordTypeColumn, recordTypeText(settings.eventRecording),
            int(settings.eventRecording));
    // Event shares carry a '%' sign, so 30 shows as "30%"; continuous rows show "-".
    setCell(table, row, EventColumn,
            settings.eventRecording ? QString::number(settings.eventPercent) + QLatin1Char('%')
                                    : QStringLiteral("-"));
}

DiskChannelSettings readRow(const QTableWidget* table, int row)
{
    DiskChannelSettings settings;
    settings.name = cellText(table, row, NameColumn);
    // The stream type comes from the stored integer and not from the translated label, so it reads
    // the same in any language.
    settings.streamType = cellKind(table, row, StreamTypeColumn);
    DiskStreamSettings& values =
        settings.streamType == DiskChannelSettings::Secondary ? settings.secondary : settings.primary;
    // indexOf gives -1 for a codec text that is not in the list, and qMax turns that into 0.
    values.codec = qMax(0, BitrateTables::videoCodecs().indexOf(cellText(table, row, CodecColumn)));
    values.frameSize = cellText(table, row, FrameSizeColumn);
    values.frameRate = cellText(table, row, FrameRateColumn).toInt();
    values.bitRateKbps = cellText(table, row, BitRateColumn).toInt();
    settings.eventRecording = cellKind(table, row, RecordTypeColumn) != 0;
    const QString event = cellText(table, row, EventColumn);
    // "30%" becomes 30. For continuous rows the "-" cell is ignored and 100 is restored, which
    // matches the DiskChannelSettings default.
    settings.eventPercent = settings.eventRecording ? QString(event).remove(QLatin1Char('%')).toInt() : 100;
    return settings;
}

int channelNumber(const QTableWidget* table, int row)
{
    return cellText(table, row, NumberColumn).toInt();
}

QList<DiskFormulas::ChannelRow> calculationRows(const QTableWidget* table, int rowCount)
{
    QList<DiskFormulas::ChannelRow> rows;
    // The loop is bounded by both counts, so a rowCount beyond the table's rows is harmless; a
    // missing check item counts as unchecked.
    for (int row = 0; row < qMin(rowCount, table->rowCount()); ++row) {
        const QTableWidgetItem* check = table->item(row, CheckColumn);
        // The bit rate and event cells are passed on as raw text, such as "4096" and "30%" or "-".
        rows.append({check && check->checkState() == Qt::Checked, cellText(table, row, BitRateColumn),
                     cellText(table, row, EventColumn)});
    }
    return rows;
}

QStringList rowTexts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < ColumnCount; ++column)
        texts << cellText(table, row, column);
    return texts;
}

// For channel 3 named "Lobby" this gives "3 - Lobby - Primary"; an empty name gives "3 - Primary".
QString rowLabel(const QTableWidget* table, int row)
{
    QString label = cellText(table, row, NumberColumn);
    const QString name = cellText(table, row, NameColumn);
    if (!name.isEmpty())
        label += QStringLiteral(" - ") + name;
    return label + QStringLiteral(" - ") + cellText(table, row, StreamTypeColumn);
}

void retranslateRow(QTableWidget* table, int row)
{
    // Reads the integers that writeRow kept and writes them back unchanged, with the labels in the
    // current language.
    const int stream = cellKind(table, row, StreamTypeColumn);
    const bool event = cellKind(table, row, RecordTypeColumn) != 0;
    setCell(table, row, StreamTypeColumn, streamText(stream), stream);
    setCell(table, row, RecordTypeColumn, recordTypeText(event), int(event));
}

} // namespace DiskChannelTable
