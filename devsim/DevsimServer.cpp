/*
 * Connects a simulated fleet to one network interface and sends its answers on a timetable.
 * Requests come in three ways: UDP multicast datagrams, raw frames from m_raw, and recorder
 * control frames from m_recorderRaw. The capture callbacks queue each frame onto this object's
 * thread, and every input handler passes what the responders produce to schedule. schedule files
 * each answer in m_due under an absolute due time measured on m_clock. drain sends what is due in
 * bursts and re-arms a single-shot timer for the rest; open must succeed before anything is
 * received.
 */
#include "DevsimServer.h"

#include "nvr/raw/NvrRawCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QNetworkInterface>

namespace {

// Both the group join and every UDP answer use this group, so answers go to the group rather than
// back to the sender.
const QHostAddress kGroup(QStringLiteral("239.255.255.250"));
// The same port is bound for receiving and used as the destination of every UDP answer.
constexpr quint16 kPort = 26360;
// The most answers one drain call sends; anything still due waits one millisecond for the next
// call.
constexpr int kBurst = 128;

} // namespace

// Each responder gets the fleet. The recorder responder reports network changes through the
// callback set below, so the other responder learns the recorder's new settings.
DevsimServer::DevsimServer(SimFleet fleet, QByteArray aesIv, QObject* parent)
    : QObject(parent), m_responder(fleet, std::move(aesIv)), m_recorders(fleet)
{
    // Due times in m_due are milliseconds since this start; schedule and drain read the same
    // clock.
    m_clock.start();
    // Single shot: drain re-arms it only while answers remain queued, with a delay fitted to the
    // next due time.
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &DevsimServer::drain);
    connect(&m_udp, &QUdpSocket::readyRead, this, &DevsimServer::onDatagrams);
    // Each time a recorder applies new network settings, its fleet index and updated device are
    // handed to the responder's applyNetwork.
    m_recorders.setNetworkApplied(
        [this](int device, const SimDevice& moved) { m_responder.applyNetwork(device, moved); });
}

DevsimServer::~DevsimServer()
{
    // Both capture ports are closed explicitly, because their callbacks hold this and queue work
    // onto it.
    m_recorderRaw.close();
    m_raw.close();
}

QByteArray DevsimServer::stateJson() const
{
    // The responder's own JSON is parsed back so recorder state can be merged in; position i of
    // the devices array is taken as fleet index i.
    QJsonObject state = QJsonDocument::fromJson(m_responder.stateJson()).object();
    QJsonArray devices = state.value(QLatin1String("devices")).toArray();
    for (int i = 0; i < devices.size(); ++i) {
        const QJsonObject control = m_recorders.controlState(i);
        // Cameras have no control state and are left as they are.
        if (control.isEmpty())
            continue;
        // QJsonArray hands out values, so the device object is changed as a copy and written back.
        QJsonObject device = devices[i].toObject();
        device.insert(QStringLiteral("control"), control);
        devices[i] = device;
    }
    // The array is a copy too, so it has to be stored back into the state object.
    state.insert(QStringLiteral("devices"), devices);
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

bool DevsimServer::open(const QString& interface, QString& error)
{
    const QNetworkInterface nic = QNetworkInterface::interfaceFromName(interface);
    if (!nic.isValid()) {
        error = QStringLiteral("no interface named %1").arg(interface);
        return false;
    }
    // Shared address and reuse let other sockets bind the same port; the group is joined only on
    // the chosen interface.
    if (!m_udp.bind(QHostAddress::AnyIPv4, kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint) ||
        !m_udp.joinMulticastGroup(kGroup, nic)) {
        error = QStringLiteral("UDP %1 on %2: %3").arg(kPort).arg(interface, m_udp.errorString());
        return false;
    }
    // Outgoing multicast leaves on the same interface the group was joined on.
    m_udp.setMulticastInterface(nic);
    // With loopback off, this socket does not read back its own answers to the group as new
    // requests.
    m_udp.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    // A 4 MiB send buffer (4 << 20) absorbs bursts of answers.
    m_udp.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 << 20);
    // The capture threads hand frames over to this object's thread.
    if (!m_raw.open(
            interface,
            [this](QByteArray frame) {
                // The frame is copied into the queued lambda, so the capture thread's buffer is
                // not used after the callback returns.
                QMetaObject::invokeMethod(
                    this, [this, frame] { onFrame(frame); }, Qt::QueuedConnection);
            },
            error))
        return false;
    // Recorder control requests are addressed to each recorder's own MAC: capture promiscuously.
    const QByteArray recorderFilter = NvrRaw::captureFilter().toLatin1();
    // The result of this second capture becomes the result of open. The UDP socket and the first
    // capture stay open if it fails.
    return m_recorderRaw.open(
        interface,
        [this](QByteArray frame) {
            QMetaObject::invokeMethod(
                this, [this, frame] { onRecorderFrame(frame); }, Qt::QueuedConnection);
        },
        error, recorderFilter.constData(), true);
}

// The device goes quiet at once. The timer is bound to this, so endRestart never runs after the
// server is gone.
void DevsimServer::restartDevice(int device, const QString& firmware, int rebootMs)
{
    m_responder.beginRestart(device);
    QTimer::singleShot(rebootMs, this,
                       [this, device, firmware] { m_responder.endRestart(device, firmware); });
}

void DevsimServer::onRecorderFrame(const QByteArray& frame)
{
    // Recorder replies are converted to Raw outputs so they share the same timetable and burst
    // limit.
    QVector<NvrRawResponder::Output> replies;
    m_recorders.onFrame(frame.constData(), static_cast<std::size_t>(frame.size()), replies);
    QVector<ZvspResponder::Output> outputs;
    for (NvrRawResponder::Output& reply : replies)
        outputs.append(ZvspResponder::Output{ZvspResponder::Output::Channel::Raw, std::move(reply.frame),
                                             reply.delayMs});
    schedule(outputs);
}

void DevsimServer::onFrame(const QByteArray& frame)
{
    QVector<ZvspResponder::Output> outputs;
    m_responder.onFrame(frame.constData(), static_cast<std::size_t>(frame.size()), outputs);
    schedule(outputs);
}

void DevsimServer::onDatagrams()
{
    QVector<ZvspResponder::Output> outputs;
    // All pending datagrams are read before one schedule call, so a burst of searches is queued
    // together.
    while (m_udp.hasPendingDatagrams()) {
        // Datagrams are read with a 64 KiB limit.
        const QNetworkDatagram datagram = m_udp.receiveDatagram(64 * 1024);
        const QByteArray data = datagram.data();
        m_responder.onDatagram(data.constData(), static_cast<std::size_t>(data.size()), outputs);
    }
    schedule(outputs);
}

void DevsimServer::schedule(QVector<ZvspResponder::Output>& outputs)
{
    // Each answer's relative delayMs becomes an absolute key; for example, at 500 ms a 30 ms delay
    // is filed under 530.
    const qint64 now = m_clock.elapsed();
    for (ZvspResponder::Output& output : outputs)
        m_due.insert(now + output.delayMs, std::move(output));
    // drain runs immediately only when no wake-up is armed; an armed timer will call drain itself.
    if (!m_due.isEmpty() && !m_drainTimer.isActive())
        drain();
}

void DevsimServer::drain()
{
    const qint64 now = m_clock.elapsed();
    int sent = 0;
    // The map is ordered by key, so answers leave earliest-due first. The loop stops at the first
    // answer not yet due, or after kBurst sends.
    while (!m_due.isEmpty() && m_due.firstKey() <= now && sent < kBurst) {
        const ZvspResponder::Output output = m_due.take(m_due.firstKey());
        // Raw answers go out through the raw port; all others go as UDP to the group.
        if (output.channel == ZvspResponder::Output::Channel::Raw)
            m_raw.send(output.bytes);
        else
            m_udp.writeDatagram(output.bytes, kGroup, kPort);
        ++sent;
    }
    if (m_due.isEmpty())
        return;
    // A full burst yields for a millisecond; otherwise wait for the next answer that is due.
    const qint64 wait = sent >= kBurst ? 1 : qMax<qint64>(0, m_due.firstKey() - now);
    m_drainTimer.start(static_cast<int>(wait));
}
