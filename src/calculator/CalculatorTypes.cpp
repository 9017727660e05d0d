/*
 * Registers the row records and their lists with Qt's meta-type system under their spelled names,
 * so queued signal connections can carry them.
 */
#include "calculator/CalculatorTypes.h"

void registerCalculatorMetaTypes()
{
    qRegisterMetaType<IPCCalculateTableData>("IPCCalculateTableData");
    qRegisterMetaType<TableData>("TableData");
    qRegisterMetaType<QList<IPCCalculateTableData>>("QList<IPCCalculateTableData>");
    qRegisterMetaType<QList<TableData>>("QList<TableData>");
}
