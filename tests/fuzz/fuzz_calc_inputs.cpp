// Calculator inputs come from users (fields, command line): any text must parse or be refused, and no
// input may make a calculation loop without end, overflow or crash.
#include "calculator/CalcArguments.h"
#include "calculator/Calculate.h"
#include "calculator/CalculatorPlans.h"
#include "calculator/DiskFormulas.h"
#include "calculator/RecorderCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// The index-th int-sized slot of the raw input is read in host byte order, or 0 if it does not fit
// wholly. With a 4-byte int and 10 bytes, index 1 (bytes 4 to 7) is read, but index 2 needs 12
// bytes and gives 0.
int intAt(const uint8_t* data, size_t size, size_t index)
{
    int value = 0;
    if ((index + 1) * sizeof(int) <= size)
        std::memcpy(&value, data + index * sizeof(int), sizeof(int));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each line of the input is offered to all three parsers, so one token may yield a channel, a
    // recorder and a camera at once.
    const QStringList tokens =
        QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).split(QLatin1Char('\n'));
    QList<DiskFormulas::ChannelRow> parsedChannels, rawChannels;
    QList<IPCCalculateTableData> recorders;
    QList<TableData> cameras;
    QString error;
    for (const QString& token : tokens) {
        if (const auto channel = CalcArguments::parseDiskChannel(token, error))
            parsedChannels << *channel;
        // The group number passed is the 1-based position the group would take in its list.
        if (const auto recorder = CalcArguments::parseRecorderGroup(token, recorders.size() + 1, error))
            recorders << *recorder;
        if (const auto camera = CalcArguments::parseCameraGroup(token, cameras.size() + 1, error))
            cameras << *camera;
        // The cells of the channel table as they are, whatever they hold.
        rawChannels << DiskFormulas::ChannelRow{token.size() % 2 == 0, token.section(QLatin1Char(':'), 0, 0),
                                                token.section(QLatin1Char(':'), 1)};
    }
    // The first line, when it is all digits, supplies amount, and the second supplies hours;
    // otherwise the first two raw int slots are used.
    const qint64 amount = CalcArguments::parseDigits(tokens.value(0)).value_or(intAt(data, size, 0));
    const qint64 hours = CalcArguments::parseDigits(tokens.value(1)).value_or(intAt(data, size, 1));
    for (const auto& rows : {parsedChannels, rawChannels}) {
        // C++ % keeps the sign, so rowCount lies in -2047..2047 and need not match rows.size();
        // the next call passes the true size.
        const int rowCount = intAt(data, size, 2) % 2048;
        DiskFormulas::diskSpaceForRecordTime(rows, rowCount, amount, hours);
        DiskFormulas::recordTimeForDiskSpace(rows, rows.size(), amount, hours);
    }

    CalculatorPlans::cameraCapacity(recorders.size(), recorders, intAt(data, size, 3), intAt(data, size, 4));
    const QVector<RecorderModel>& catalogue = recorderCatalogue();
    // Taking size modulo catalogue.size() + 1 can land one past the end, which selects an empty
    // recorder name.
    const int model = int(size % size_t(catalogue.size() + 1));
    CalculatorPlans::recorderCount(cameras.size(), cameras,
                                   model < catalogue.size() ? catalogue[model].name : QString());

    // The packing with arbitrary limits and rows must refuse or end.
    QList<TableData> rawCameras;
    // Rows start at slot 7, since slots 0 to 6 feed the other values; each row takes four slots,
    // with at most 64 rows, and the last field is reduced modulo 200000.
    for (size_t i = 7; (i + 4) * sizeof(int) <= size && rawCameras.size() < 64; i += 4)
        rawCameras.append({intAt(data, size, i), intAt(data, size, i + 1), intAt(data, size, i + 2),
                           intAt(data, size, i + 3) % 200000});
    Calculate packing(intAt(data, size, 5), intAt(data, size, 6));
    int total = 0;
    // Negative counts add nothing, and the running total is capped at 200000 at each step, so it
    // cannot overflow int.
    for (const TableData& camera : rawCameras)
        total = int(qMin<qint64>(qint64(total) + qMax(camera.count, 0), 200000));
    const int recordersNeeded = packing.requiredRecorderCount(rawCameras, total);
    if (recordersNeeded > Calculate::maxCameraTotal)
        __builtin_trap();
    // A default-built Calculate runs the same recorder groups and limits as cameraCapacity above.
    Calculate capacity;
    capacity.supportedCameraCount(recorders, intAt(data, size, 3), intAt(data, size, 4));
    return 0;
}
