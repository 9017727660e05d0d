#pragma once

#include "calculator/CalcMessages.h"
#include "calculator/CalculatorTypes.h"

// The two capacity calculations as the pages and the command line run them: the checks, in the order
// the user is told about them, then the arithmetic of Calculate.
namespace CalculatorPlans {

// Largest number of recorders the camera-capacity calculation accepts.
constexpr int maxRecorderTotal = 500000;

struct CameraCapacity
{
    bool ok = false;
    CalcMessage message;
    int cameras = 0;
    int channels = 0;
};
// rowCount: rows on the page; checkedRows: the rows chosen for the calculation. A rate left on its
// prompt item (BitrateTables::rateNotChosen) counts as no stream, unless both are left so.
CameraCapacity cameraCapacity(int rowCount, const QList<IPCCalculateTableData>& checkedRows, int primaryKbps,
                              int secondaryKbps);

// How full one recorder of a packing is.
struct RecorderLoad
{
    int channelsUsed = 0;
    qint64 bandwidthUsedKbps = 0;
};

struct RecorderCount
{
    bool ok = false;
    CalcMessage message;
    int channels = 0;
    int bandwidthKbps = 0;
    int recorders = 0;
    PackingResult packing;
    QList<RecorderLoad> loads; // one per packing entry
    QList<TableData> cameras;  // the rows as packed (prompt rates read as 0)
};
// Rates left on their prompt item count as no stream; checked rows without any camera are refused
// as an empty list.
RecorderCount recorderCount(int rowCount, const QList<TableData>& checkedRows, const QString& modelName);

} // namespace CalculatorPlans
