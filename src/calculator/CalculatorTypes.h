#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

// One row of the camera-capacity calculator: a group of identical recorders.
struct IPCCalculateTableData
{
    int rowNumber = 0;
    QString modelName;
    int count = 0;
};

// One row of the recorder-count calculator: a group of identical cameras.
struct TableData
{
    int rowNumber = 0;
    int primaryKbps = 0;
    int secondaryKbps = 0;
    int count = 0;
};

// Cameras of one row placed on one recorder: (row number, number of cameras).
using RowPlacement = QPair<int, int>;
// One entry per recorder, in the order the recorders were opened.
using PackingResult = QList<QList<RowPlacement>>;

Q_DECLARE_METATYPE(IPCCalculateTableData)
Q_DECLARE_METATYPE(TableData)

// Makes the row records and their lists usable in queued signals.
void registerCalculatorMetaTypes();
