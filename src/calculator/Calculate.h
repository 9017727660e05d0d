#pragma once

#include "calculator/CalculatorTypes.h"

#include <QObject>
#include <optional>

// Capacity arithmetic of the camera and recorder calculators: how many cameras a set of recorders
// takes, and how many recorders of one model a set of cameras needs (with the assignment).
class Calculate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Calculate)

public:
    // Largest camera total that requiredRecorderCount accepts.
    static constexpr int maxCameraTotal = 100000;

    // Recorder-count side: the limits of the chosen recorder model.
    Calculate(int channels, int bandwidthKbps, QObject* parent = nullptr);
    // Camera-capacity side: no recorder limits.
    explicit Calculate(QObject* parent = nullptr);

    // Cameras of primaryKbps + secondaryKbps that the recorder rows take together. 0 when it cannot be
    // told (rate below 1 kbps, unknown model); -n when the row numbered n cannot take a single camera.
    int supportedCameraCount(const QList<IPCCalculateTableData>& recorders, int primaryKbps,
                             int secondaryKbps);
    // Sum of channels x count; 0 as soon as a row names an unknown model.
    int totalChannelCount(const QList<IPCCalculateTableData>& recorders);
    // Index of the first camera row whose two rates together exceed the recorder bandwidth, or -1.
    int firstOversizedCamera(const QList<TableData>& cameras) const;
    // Recorders needed for totalCameras cameras of the rows, placed greedily first-fit in row order;
    // fills packingResult(). Returns -1 (and an empty result) when the request could not end: no
    // limits, no channel, an empty list, a row without rate or above the bandwidth, a total above
    // maxCameraTotal or above the cameras the rows hold.
    int requiredRecorderCount(QList<TableData> cameras, int totalCameras);
    const PackingResult& packingResult() const { return m_packing; }

    // Channels and bandwidth of a catalogue model; both 0 for an unknown name.
    static void lookupRecorderModel(const QString& name, int& channels, int& bandwidthKbps);
    static int primaryRateOfIndex(int index);
    static int secondaryRateOfIndex(int index);

private:
    struct Limits
    {
        int channels = 0;
        int bandwidthKbps = 0;
    };

    bool packingCanEnd(const QList<TableData>& cameras, int totalCameras) const;

    std::optional<Limits> m_limits;
    PackingResult m_packing;
    int m_currentChannels = 0;
    int m_currentBandwidth = 0;
};
