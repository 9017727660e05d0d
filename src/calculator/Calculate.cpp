/*
 * Does the capacity arithmetic of the two calculators. On the camera-capacity side,
 * supportedCameraCount and totalChannelCount look up each recorder row's model, reusing
 * m_currentChannels and m_currentBandwidth as scratch. On the recorder-count side the object is
 * built with one model's limits; requiredRecorderCount checks the request with packingCanEnd, then
 * packs the cameras greedily. It records one placement list per recorder in m_packing, which
 * packingResult exposes until the next call.
 */
#include "calculator/Calculate.h"

#include "calculator/BitrateTables.h"
#include "calculator/RecorderCatalogue.h"

#include <algorithm>
#include <limits>

namespace {
qint64 rateOf(const TableData& camera)
{
    // Widening to 64 bits before the addition keeps two large int rates from overflowing.
    return qint64(camera.primaryKbps) + camera.secondaryKbps;
}

int saturatedInt(qint64 value)
{
    // Totals are kept in 64 bits and clamped on return, so very large sums read as INT_MAX instead
    // of wrapping.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

Calculate::Calculate(int channels, int bandwidthKbps, QObject* parent)
    : QObject(parent), m_limits(Limits{channels, bandwidthKbps})
{}

Calculate::Calculate(QObject* parent) : QObject(parent) {}

void Calculate::lookupRecorderModel(const QString& name, int& channels, int& bandwidthKbps)
{
    // Both outputs are reset first, so an unknown name always yields 0 and 0.
    channels = 0;
    bandwidthKbps = 0;
    if (const RecorderModel* model = findRecorderModel(name)) {
        channels = model->channels;
        bandwidthKbps = model->bandwidthKbps;
    }
}

int Calculate::primaryRateOfIndex(int index)
{
    return BitrateTables::primaryRateOfIndex(index);
}

int Calculate::secondaryRateOfIndex(int index)
{
    return BitrateTables::secondaryRateOfIndex(index);
}

int Calculate::supportedCameraCount(const QList<IPCCalculateTableData>& recorders, int primaryKbps,
                                    int secondaryKbps)
{
    const qint64 rate = qint64(primaryKbps) + secondaryKbps;
    // Refusing rates below 1 also keeps the division below from dividing by zero.
    if (rate < 1)
        return 0;
    qint64 cameras = 0;
    for (const IPCCalculateTableData& row : recorders) {
        lookupRecorderModel(row.modelName, m_currentChannels, m_currentBandwidth);
        if (m_currentChannels == 0 || m_currentBandwidth == 0)
            return 0;
        // Example: with a model bandwidth of 4096 kbps, a rate of 6144 kbps and a row numbered 3,
        // the result is -3.
        if (m_currentBandwidth < rate)
            return -qMax(row.rowNumber, 1); // row numbers start at 1; 0 would read as "cannot tell"
        // A recorder takes as many cameras as its bandwidth allows, capped by its channels: 8192 /
        // 2560 = 3 against 16 channels gives 3, so a row count of 4 adds 12.
        const qint64 perRecorder = std::min<qint64>(m_currentBandwidth / rate, m_currentChannels);
        // Negative row counts count as zero recorders.
        cameras += perRecorder * std::max(row.count, 0);
    }
    return saturatedInt(cameras);
}

int Calculate::totalChannelCount(const QList<IPCCalculateTableData>& recorders)
{
    qint64 channels = 0;
    for (const IPCCalculateTableData& row : recorders) {
        lookupRecorderModel(row.modelName, m_currentChannels, m_currentBandwidth);
        if (m_currentChannels == 0)
            return 0;
        channels += qint64(m_currentChannels) * std::max(row.count, 0);
    }
    return saturatedInt(channels);
}

int Calculate::firstOversizedCamera(const QList<TableData>& cameras) const
{
    // Without limits the bandwidth reads as 0, so every camera with a positive rate counts as
    // oversized.
    const qint64 bandwidth = m_limits ? m_limits->bandwidthKbps : 0;
    for (int i = 0; i < cameras.size(); ++i) {
        if (rateOf(cameras[i]) > bandwidth)
            return i;
    }
    return -1;
}

bool Calculate::packingCanEnd(const QList<TableData>& cameras, int totalCameras) const
{
    // Besides these checks, any row whose combined rate is below 1 kbps makes the request refused.
    if (!m_limits || m_limits->channels < 1 || cameras.isEmpty())
        return false;
    if (totalCameras < 0 || totalCameras > maxCameraTotal || firstOversizedCamera(cameras) >= 0)
        return false;
    qint64 available = 0;
    for (const TableData& camera : cameras) {
        if (rateOf(camera) < 1)
            return false;
        available += std::max(camera.count, 0);
    }
    // Every recorder takes at least one camera while cameras remain, so the loop ends once the rows
    // hold the total.
    return available >= totalCameras;
}

int Calculate::requiredRecorderCount(QList<TableData> cameras, int totalCameras)
{
    // The result is cleared first, so a refused request leaves packingResult empty.
    m_packing.clear();
    if (!packingCanEnd(cameras, totalCameras))
        return -1;

    const int channels = m_limits->channels;
    const qint64 bandwidth = m_limits->bandwidthKbps;
    // Each outer pass opens one recorder and walks the rows in order, placing as many cameras of
    // each row as the remaining bandwidth and channels allow. Later rows can fill the room earlier
    // rows leave. Example: with 4 channels and 8000 kbps, rows A (3000 x3) and B (1000 x2) give
    // recorder 1 = A x2 and B x2 (8000 kbps, 4 channels) and recorder 2 = A x1, so the result is
    // 2.
    int remaining = totalCameras;
    int recorders = 0;
    while (remaining > 0) {
        int channelsUsed = 0;
        qint64 bandwidthUsed = 0;
        QList<RowPlacement> recorder;
        // cameras is a by-value copy, so the decremented counts never reach the caller.
        for (TableData& camera : cameras) {
            if (camera.count <= 0)
                continue;
            const qint64 rate = rateOf(camera);
            const int countAtStart = camera.count;
            int placed = 0;
            while (placed < countAtStart && rate <= bandwidth - bandwidthUsed && channelsUsed < channels) {
                --camera.count;
                --remaining;
                bandwidthUsed += rate;
                ++channelsUsed;
                ++placed;
            }
            if (placed > 0)
                recorder.append({camera.rowNumber, placed});
        }
        m_packing.append(recorder);
        ++recorders;
    }
    return recorders;
}
