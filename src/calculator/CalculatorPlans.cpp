/*
 * Runs the two calculations as the pages and command line need them. Input checks come first, in
 * the order the user is told about problems, and the first failing check returns a result with its
 * message set and ok false. Only then is a Calculate object run. recorderCount also turns the
 * packing into a per-recorder load of channels and bandwidth.
 */
#include "calculator/CalculatorPlans.h"

#include "calculator/BitrateTables.h"
#include "calculator/Calculate.h"

#include <QHash>

namespace CalculatorPlans {

namespace {
int streamRate(int kbps)
{
    // The prompt marker is read as a stream of 0 kbps.
    return kbps == BitrateTables::rateNotChosen ? 0 : kbps;
}

template <typename Row> qint64 totalCount(const QList<Row>& rows)
{
    // Summed in 64 bits, and negative counts add nothing, so many large rows cannot overflow the
    // total.
    qint64 total = 0;
    for (const Row& row : rows)
        total += qMax(row.count, 0);
    return total;
}
} // namespace

CameraCapacity cameraCapacity(int rowCount, const QList<IPCCalculateTableData>& checkedRows, int primaryKbps,
                              int secondaryKbps)
{
    CameraCapacity result;
    // The else-if chain reports only the first failing check.
    if (rowCount <= 0)
        result.message = CalcMsg::NoRecorderRow;
    else if (checkedRows.isEmpty())
        result.message = CalcMsg::NoRecorderRowChosen;
    else if (primaryKbps == BitrateTables::rateNotChosen && secondaryKbps == BitrateTables::rateNotChosen)
        result.message = CalcMsg::NoCameraRate;
    else if (totalCount(checkedRows) > maxRecorderTotal)
        result.message = CalcMsg::TooManyRecorders;
    if (result.message.isSet())
        return result;

    Calculate calculate;
    const int cameras =
        calculate.supportedCameraCount(checkedRows, streamRate(primaryKbps), streamRate(secondaryKbps));
    // A negative result carries the number of the recorder row that cannot take one camera, e.g.
    // -3 becomes the argument "3".
    if (cameras < 0) {
        result.message = CalcMessage(CalcMsg::RecorderBandwidthTooSmall, QString::number(-cameras));
        return result;
    }
    result.cameras = cameras;
    result.channels = calculate.totalChannelCount(checkedRows);
    result.ok = true;
    return result;
}

RecorderCount recorderCount(int rowCount, const QList<TableData>& checkedRows, const QString& modelName)
{
    RecorderCount result;
    if (rowCount <= 0) {
        result.message = CalcMsg::NoCameraRow;
        return result;
    }
    if (checkedRows.isEmpty()) {
        result.message = CalcMsg::NoCameraRowChosen;
        return result;
    }
    // An unknown model leaves both limits at 0. Since every row has a rate by the oversize check,
    // the first row is then reported as too high.
    Calculate::lookupRecorderModel(modelName, result.channels, result.bandwidthKbps);
    Calculate calculate(result.channels, result.bandwidthKbps);

    QList<TableData> cameras = checkedRows;
    // The empty-list check runs before the rate checks, so rows whose counts are all 0 are never
    // checked for rates.
    if (totalCount(cameras) == 0) {
        result.message = CalcMsg::CameraListEmpty;
        return result;
    }
    for (TableData& camera : cameras) {
        camera.primaryKbps = streamRate(camera.primaryKbps);
        camera.secondaryKbps = streamRate(camera.secondaryKbps);
        // A single row with both rates at zero refuses the whole calculation.
        if (camera.primaryKbps == 0 && camera.secondaryKbps == 0) {
            result.message = CalcMsg::CameraRatesZero;
            return result;
        }
    }
    const int oversized = calculate.firstOversizedCamera(cameras);
    if (oversized >= 0) {
        result.message =
            CalcMessage(CalcMsg::CameraRateTooHigh, QString::number(cameras[oversized].rowNumber));
        return result;
    }
    const qint64 total = totalCount(cameras);
    if (total > Calculate::maxCameraTotal) {
        result.message = CalcMsg::TooManyCameras;
        return result;
    }
    // The total has already been capped at maxCameraTotal, so the int cast cannot truncate.
    result.recorders = calculate.requiredRecorderCount(cameras, int(total));
    result.packing = calculate.packingResult();
    result.ok = result.recorders >= 0;
    QHash<int, qint64> rateOfRow;
    for (const TableData& camera : cameras)
        rateOfRow.insert(camera.rowNumber, qint64(camera.primaryKbps) + camera.secondaryKbps);
    for (const QList<RowPlacement>& recorder : result.packing) {
        RecorderLoad load;
        for (const RowPlacement& placement : recorder) {
            load.channelsUsed += placement.second;
            // Example: a placement (row 2, 3 cameras) at 2560 kbps adds 3 channels and 7680 kbps
            // to that recorder.
            load.bandwidthUsedKbps += placement.second * rateOfRow.value(placement.first);
        }
        result.loads.append(load);
    }
    // The returned rows carry the rates as packed, with prompt rates replaced by 0.
    result.cameras = cameras;
    return result;
}

} // namespace CalculatorPlans
