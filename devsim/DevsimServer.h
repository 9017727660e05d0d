#pragma once

#include "NvrRawResponder.h"
#include "RawPort.h"
#include "ZvspResponder.h"

#include <QElapsedTimer>
#include <QMultiMap>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

// Runs a fleet on one interface: feeds the requests that arrive by raw Ethernet and by UDP to the
// responder and sends its answers, each at its due time and in small bursts so that a fleet of
// thousands does not overrun the receiving buffers all at once.
class DevsimServer : public QObject
{
    Q_OBJECT

public:
    DevsimServer(SimFleet fleet, QByteArray aesIv, QObject* parent = nullptr);
    ~DevsimServer() override;

    bool open(const QString& interface, QString& error);
    // Every device with what it received; recorders add what their raw control requests applied.
    QByteArray stateJson() const;
    int deviceCount() const { return m_responder.fleet().devices.size(); }
    const SimFleet& fleet() const { return m_responder.fleet(); }
    // A device took a new image: silent for rebootMs, then answering searches with the new version.
    void restartDevice(int device, const QString& firmware, int rebootMs);

private:
    void onFrame(const QByteArray& frame);
    void onRecorderFrame(const QByteArray& frame);
    void onDatagrams();
    void schedule(QVector<ZvspResponder::Output>& outputs);
    void drain();

    ZvspResponder m_responder;
    RawPort m_raw;
    NvrRawResponder m_recorders;
    RawPort m_recorderRaw;
    QUdpSocket m_udp;
    QElapsedTimer m_clock;
    QMultiMap<qint64, ZvspResponder::Output> m_due;
    QTimer m_drainTimer;
};
