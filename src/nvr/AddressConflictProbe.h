#pragma once

#include "base/Clock.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// Asks whether something already answers at an address: a TCP connection to address:port that counts
// only when it is made within the wait, measured on the given clock.
class AddressConflictProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int kWaitMs = 1000;

    explicit AddressConflictProbe(const Clock& clock, QObject* parent = nullptr);

    void start(const QString& address, int port, int waitMs = kWaitMs);
    bool isRunning() const { return m_running; }

public slots:
    // Decides when it can: connected (answered), refused or past the wait (not answered).
    void poll();

signals:
    void finished(bool answered);

private:
    void finish(bool answered);

    const Clock& m_clock;
    QTcpSocket m_socket;
    QTimer m_timer;
    qint64 m_startMs = 0;
    int m_waitMs = kWaitMs;
    bool m_running = false;
};
