/*
 * Decides whether an address answers by trying a TCP connection. start aborts any earlier attempt,
 * notes the time on the given clock, and starts 10 ms polling along with the connect. poll runs
 * from the timer and from the socket's connected and error signals; finish stops everything and
 * emits the result.
 */
#include "nvr/AddressConflictProbe.h"

namespace {

constexpr int kPollMs = 10;

} // namespace

AddressConflictProbe::AddressConflictProbe(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &AddressConflictProbe::poll);
    connect(&m_socket, &QTcpSocket::connected, this, &AddressConflictProbe::poll);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &AddressConflictProbe::poll);
}

void AddressConflictProbe::start(const QString& address, int port, int waitMs)
{
    m_socket.abort();
    m_startMs = m_clock.nowMs();
    m_waitMs = waitMs;
    m_running = true;
    m_timer.start();
    m_socket.connectToHost(address, quint16(port));
}

void AddressConflictProbe::poll()
{
    if (!m_running)
        return;
    // The connected state is checked before the deadline.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        finish(true);
        return;
    }
    // UnconnectedState covers a refused or failed connection.
    if (m_socket.state() == QAbstractSocket::UnconnectedState || m_clock.nowMs() - m_startMs >= m_waitMs)
        finish(false);
}

void AddressConflictProbe::finish(bool answered)
{
    // Cleared first, so any later poll from the timer or a socket signal returns at once.
    m_running = false;
    m_timer.stop();
    m_socket.abort();
    emit finished(answered);
}
