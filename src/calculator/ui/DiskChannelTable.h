#pragma once

#include "calculator/DiskFormulas.h"
#include "calculator/ui/DiskChannelForm.h"

class QTableWidget;

// The disk calculator's channel table: one row per recorded stream, ten columns. Rows keep the stream
// and record type in the item data as well, so that a language change can re-label them.
namespace DiskChannelTable {

enum Column
{
    CheckColumn = 0,
    NumberColumn,
    NameColumn,
    StreamTypeColumn,
    CodecColumn,
    FrameSizeColumn,
    FrameRateColumn,
    BitRateColumn,
    RecordTypeColumn,
    EventColumn,
    ColumnCount
};

QStringList headers();

// Fills cells 1..9 of row with one stream (DiskChannelSettings::Primary or ::Secondary) of settings.
void writeRow(QTableWidget* table, int row, int channelNumber, const DiskChannelSettings& settings,
              int stream);
// The row's values as settings: its own stream in the group of that stream.
DiskChannelSettings readRow(const QTableWidget* table, int row);
int channelNumber(const QTableWidget* table, int row);

// The check state and the cells that the disk formulas read, for the first rowCount rows.
QList<DiskFormulas::ChannelRow> calculationRows(const QTableWidget* table, int rowCount);
// Cell texts of all ten columns, as exported.
QStringList rowTexts(const QTableWidget* table, int row);
// "channel - name - stream", for lists of rows.
QString rowLabel(const QTableWidget* table, int row);
// Re-labels the stream and record type cells in the current language.
void retranslateRow(QTableWidget* table, int row);

} // namespace DiskChannelTable
