#pragma once

#include "SimFleet.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QVector>
#include <cstddef>
#include <functional>

// The recorders' side of the raw-Ethernet control protocol: reads each request frame that reaches the
// segment, checks the login of the recorder it names, applies what it asks (reboot, reset, time,
// network settings) to that recorder's state and produces the unicast reply. Knobs of the fleet file:
// "silent", "delayMs", "controlResult" (the result a recorder reports instead of success) and
// "duplicateReply".
class NvrRawResponder
{
public:
    struct Output
    {
        QByteArray frame;
        int delayMs = 0;
    };

    explicit NvrRawResponder(const SimFleet& fleet, QByteArray deviceText = {});

    // Told of each recorder that took new network settings (fleet index, the recorder as it is now), so
    // that its other services move to the new address with it.
    void setNetworkApplied(std::function<void(int, const SimDevice&)> applied)
    {
        m_applied = std::move(applied);
    }

    void onFrame(const char* data, std::size_t size, QVector<Output>& out);
    // What the recorder at this fleet index received and applied, or an empty object for a camera.
    QJsonObject controlState(int fleetIndex) const;

private:
    struct Recorder
    {
        SimDevice device;
        int reboots = 0;
        int resets = 0;
        int refusedLogins = 0;
        QJsonObject systemTime;
        QJsonObject network;
    };

    int answer(int fleetIndex, Recorder& recorder, int messageType, const QByteArray& payload);
    void reply(const Recorder& recorder, const quint8* requester, int messageType, int result,
               const QByteArray& payload, QVector<Output>& out) const;

    QByteArray m_deviceText;
    QHash<int, Recorder> m_recorders; // by fleet index
    QHash<QByteArray, int> m_byMac;
    std::function<void(int, const SimDevice&)> m_applied;
};
