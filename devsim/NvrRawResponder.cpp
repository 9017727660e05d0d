/*
 * Handles the recorders' side of the raw control protocol. Recorders are found by fleet index and
 * by their 6-byte MAC. onFrame keeps only fixed-size frames with the "RECO" marker: it answers a
 * search for each recorder the frame is addressed to and passes other requests to answer for the
 * one recorder it names. answer checks the login, applies the request to that recorder's own copy
 * of its device and counters, and gives the result code. reply turns that code into zero, one or
 * two output frames according to the fault knobs.
 */
#include "NvrRawResponder.h"

#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/raw/NvrRawCodec.h"

#include <QJsonArray>

namespace {

// An all-ones destination means the frame was broadcast.
const QByteArray kBroadcast(6, '\xff');

QJsonArray texts(const QList<QByteArray>& fields)
{
    QJsonArray array;
    for (const QByteArray& field : fields)
        array.append(QString::fromUtf8(field));
    return array;
}

} // namespace

// An empty deviceText falls back to NvrRaw::kDefaultDeviceText, which goes into every expected
// authentication field.
NvrRawResponder::NvrRawResponder(const SimFleet& fleet, QByteArray deviceText)
    : m_deviceText(deviceText.isEmpty() ? QByteArray(NvrRaw::kDefaultDeviceText) : std::move(deviceText))
{
    for (int i = 0; i < fleet.devices.size(); ++i) {
        const SimDevice& device = fleet.devices[i];
        if (device.type != SimDevice::Type::Nvr)
            continue;
        // Each recorder keeps its own copy of its SimDevice, so settings applied later change this
        // copy and not the fleet.
        m_recorders.insert(i, Recorder{device, 0, 0, 0, {}, {}});
        m_byMac.insert(QByteArray(reinterpret_cast<const char*>(device.mac), 6), i);
    }
}

void NvrRawResponder::onFrame(const char* data, std::size_t size, QVector<Output>& out)
{
    // A frame must be exactly kFrameSize long and carry "RECO" at offset 14, right after the
    // destination MAC, source MAC and type field.
    if (size != NvrRaw::kFrameSize || QByteArray(data + 14, 4) != "RECO")
        return;
    const QByteArray destination(data, 6);
    // The source MAC is where the reply will be addressed.
    const auto* requester = reinterpret_cast<const quint8*>(data + 6);
    const int messageType = static_cast<quint8>(data[19]);
    QByteArray payload(data + NvrRaw::kHeaderSize, NvrRaw::kMaxPayload);
    // A search needs no login. Every recorder answers a broadcast, and a recorder also answers one
    // sent to its own MAC, with result 0.
    if (messageType == NvrRaw::Search) {
        for (auto it = m_recorders.cbegin(); it != m_recorders.cend(); ++it) {
            if (destination == kBroadcast ||
                destination == QByteArray(reinterpret_cast<const char*>(it->device.mac), 6))
                reply(*it, requester, messageType, 0, NvrRaw::searchReplyPayload(it->device.asNvr()), out);
        }
        return;
    }
    // Other requests are only for one recorder's own MAC; a broadcast or unknown destination gets
    // no answer.
    const auto found = m_byMac.constFind(destination);
    if (found == m_byMac.cend())
        return;
    Recorder& recorder = m_recorders[*found];
    const int result = answer(*found, recorder, messageType, payload);
    // A result of -1 means the payload could not be split, and then no reply is sent.
    if (result >= 0)
        reply(recorder, requester, messageType, result, QByteArray(), out);
}

int NvrRawResponder::answer(int fleetIndex, Recorder& recorder, int messageType, const QByteArray& payload)
{
    NvrRaw::RequestFields fields;
    if (!NvrRaw::splitRequestPayload(messageType, payload, fields))
        return -1;
    // A SetNetwork request carries its user in texts[8], every other type in texts[0]; value()
    // gives an empty array when the field is missing.
    const QByteArray user = messageType == NvrRaw::SetNetwork ? fields.texts.value(8) : fields.texts.value(0);
    if (user != recorder.device.user.toUtf8() ||
        fields.authentication !=
            NvrRaw::authenticationField(recorder.device.password.toUtf8(), m_deviceText)) {
        // A refused login is counted and answered with WrongCredentials, and nothing is applied.
        ++recorder.refusedLogins;
        return NvrRaw::WrongCredentials;
    }
    const int result = recorder.device.faults.controlResult;
    // With the controlResult knob set to a failure code, that code is returned and the request is
    // not applied.
    if (result != NvrRaw::Success && result != NvrRaw::SuccessAlternative)
        return result;
    switch (messageType) {
    case NvrRaw::Reboot:
        ++recorder.reboots;
        break;
    case NvrRaw::Reset:
        ++recorder.resets;
        break;
    case NvrRaw::SetSystemTime: {
        // Trailing fields are stored by position under these names; a missing field becomes an
        // empty string.
        const QStringList names = {QStringLiteral("utcOffsetMinutes"),
                                   QStringLiteral("daylightSaving"),
                                   QStringLiteral("date"),
                                   QStringLiteral("time"),
                                   QStringLiteral("zone"),
                                   QStringLiteral("ntpEnabled"),
                                   QStringLiteral("utcSeconds"),
                                   QStringLiteral("ntpServer")};
        QJsonObject time;
        for (int i = 0; i < names.size(); ++i)
            time.insert(names[i], QString::fromUtf8(fields.trailing.value(i)));
        recorder.systemTime = time;
        break;
    }
    case NvrRaw::SetNetwork:
        // Every raw text is kept for the state report. The device takes its name from 0, IP from
        // 1, mask from 3, gateway from 4 and DNS from 5.
        recorder.network =
            QJsonObject{{QStringLiteral("texts"), texts(fields.texts)},
                        {QStringLiteral("httpPort"), QString::fromUtf8(fields.trailing.value(0))}};
        recorder.device.name = QString::fromUtf8(fields.texts.value(0));
        recorder.device.ip = QString::fromUtf8(fields.texts.value(1));
        recorder.device.mask = QString::fromUtf8(fields.texts.value(3));
        recorder.device.gateway = QString::fromUtf8(fields.texts.value(4));
        recorder.device.dns = QString::fromUtf8(fields.texts.value(5));
        // A port outside 1–65535, or text that does not parse (which gives 0), leaves the old HTTP
        // port in place.
        if (const int port = fields.trailing.value(0).toInt(); port > 0 && port <= 65535)
            recorder.device.httpPort = port;
        // The callback runs after all fields are updated, so it sees the recorder's complete new
        // settings.
        if (m_applied)
            m_applied(fleetIndex, recorder.device);
        break;
    default:
        break;
    }
    return result;
}

void NvrRawResponder::reply(const Recorder& recorder, const quint8* requester, int messageType, int result,
                            const QByteArray& payload, QVector<Output>& out) const
{
    const SimFaults& faults = recorder.device.faults;
    // A silent recorder still applied the request in answer; only the reply is suppressed.
    if (faults.silent)
        return;
    const QByteArray frame =
        NvrRaw::buildReplyFrame(requester, recorder.device.mac, static_cast<quint8>(messageType),
                                static_cast<quint8>(result), payload);
    out.append(Output{frame, faults.delayMs});
    // The duplicate is an identical frame with the same delay.
    if (faults.duplicateReply)
        out.append(Output{frame, faults.delayMs});
}

QJsonObject NvrRawResponder::controlState(int fleetIndex) const
{
    const auto found = m_recorders.constFind(fleetIndex);
    // Cameras are not in m_recorders, so they get an empty object.
    if (found == m_recorders.cend())
        return {};
    return QJsonObject{{QStringLiteral("reboots"), found->reboots},
                       {QStringLiteral("resets"), found->resets},
                       {QStringLiteral("refusedLogins"), found->refusedLogins},
                       {QStringLiteral("systemTime"), found->systemTime},
                       {QStringLiteral("network"), found->network}};
}
