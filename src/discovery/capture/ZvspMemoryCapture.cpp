/*
 * Implements the in-memory network. One shared State holds the open ports, the fault switches, the
 * responder and the sent log, and each Port keeps a shared_ptr to it, so the state outlives the
 * network while ports remain open. A sent frame is logged and handed to every other port's
 * deliver, then offered to the responder, whose answers go back to the sender. Each port queues
 * the frames it accepts and wakes its reader through a condition variable. When both locks are
 * held, the network mutex is taken before the port mutex, never the reverse.
 */
#include "discovery/capture/ZvspMemoryCapture.h"

#include "discovery/capture/BpfFilter.h"

#include <QDebug>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// Standard mutexes rather than QMutex: ThreadSanitizer cannot see locks taken inside the uninstrumented
// Qt library, and the tests that drive this network from several threads run under it.

struct MemoryCaptureNetwork::State
{
    // Guards every field below. Port queues have their own mutex, which is taken only after this
    // one when both are needed.
    mutable std::mutex mutex;
    int readTimeoutMs = CaptureHandle::kReadTimeoutMs;
    // Raw pointers, removed by Port::close before a port is destroyed, so delivery never reaches a
    // destroyed port.
    std::vector<Port*> ports;
    QSet<QString> refused;
    QSet<QString> failingReads;
    QSet<QString> failingSends;
    bool sendFails = false;
    Responder responder;
    // Every frame that passed the fault checks, in send order, including frames that no port
    // accepted.
    QList<QByteArray> sent;
};

class MemoryCaptureNetwork::Port final : public CaptureHandle
{
public:
    Port(std::shared_ptr<State> state, const QString& deviceName)
        : m_state(std::move(state)), m_deviceName(deviceName)
    {
        const std::lock_guard<std::mutex> locker(m_state->mutex);
        m_state->ports.push_back(this);
    }
    // Closing on destruction unregisters the port even when the caller never called close.
    ~Port() override { close(); }

    const QString& deviceName() const { return m_deviceName; }

    // Called with the network's mutex held.
    void deliver(const QByteArray& frame)
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        // A closed port drops frames, and frames its filter rejects are never queued.
        if (m_closed || !m_filter.matches(frame.constData(), static_cast<std::size_t>(frame.size())))
            return;
        m_queue.push_back(frame);
        m_arrived.notify_all();
    }

    int setFilter(const QString& filter) override
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        // A failed compile stores the filter's error text for errorText and returns -1.
        if (!m_filter.compile(filter)) {
            m_error = m_filter.errorText();
            return -1;
        }
        return 0;
    }

    Next next(const char** data, std::size_t* size) override
    {
        {
            const std::lock_guard<std::mutex> networkLocker(m_state->mutex);
            // The fault check takes only the network mutex and releases it before taking the port
            // mutex, which keeps the lock order.
            if (m_state->failingReads.contains(m_deviceName)) {
                m_error = QStringLiteral("read failed");
                return Next::Error;
            }
        }
        std::unique_lock<std::mutex> locker(m_mutex);
        if (m_closed)
            return Next::Error;
        // A single timed wait. A frame that arrives within readTimeoutMs is returned, otherwise
        // Timeout. A close during the wait also gives Timeout, because close empties the queue.
        if (m_queue.empty())
            m_arrived.wait_for(locker, std::chrono::milliseconds(m_state->readTimeoutMs));
        if (m_queue.empty())
            return Next::Timeout;
        // The frame is held in m_current so the pointer handed out stays valid until the next
        // call.
        m_current = m_queue.front();
        m_queue.pop_front();
        *data = m_current.constData();
        *size = static_cast<std::size_t>(m_current.size());
        return Next::Frame;
    }

    int send(const char* data, std::size_t size) override
    {
        const QByteArray frame(data, static_cast<int>(size));
        Responder responder;
        {
            const std::lock_guard<std::mutex> networkLocker(m_state->mutex);
            // A failing send neither logs nor delivers the frame. The global switch and the
            // per-device set both apply.
            if (m_state->sendFails || m_state->failingSends.contains(m_deviceName)) {
                const std::lock_guard<std::mutex> locker(m_mutex);
                m_error = QStringLiteral("send failed");
                return -1;
            }
            m_state->sent.append(frame);
            for (Port* port : m_state->ports) {
                // The sender never receives its own frame.
                if (port != this)
                    port->deliver(frame);
            }
            // Copied so that the call happens after the lock is released.
            responder = m_state->responder;
        }
        // The responder runs unlocked so that it may inject or inspect the network itself.
        if (responder) {
            // Answers go only to this port and still pass its filter. A port closed in the
            // meantime drops them.
            const QList<QByteArray> answers = responder(m_deviceName, frame);
            const std::lock_guard<std::mutex> networkLocker(m_state->mutex);
            for (const QByteArray& answer : answers)
                deliver(answer);
        }
        return 0;
    }

    QString errorText() const override
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        return m_error;
    }

    void close() override
    {
        {
            const std::lock_guard<std::mutex> networkLocker(m_state->mutex);
            auto& ports = m_state->ports;
            // Unregistering first stops any new deliver to this port before its queue is cleared.
            ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
        }
        const std::lock_guard<std::mutex> locker(m_mutex);
        // A reader blocked in next wakes to an empty queue, and later reads return Error.
        m_closed = true;
        m_queue.clear();
        m_arrived.notify_all();
    }

private:
    std::shared_ptr<State> m_state;
    const QString m_deviceName;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<QByteArray> m_queue;
    QByteArray m_current;
    BpfFilter m_filter;
    QString m_error;
    bool m_closed = false;
};

MemoryCaptureNetwork::MemoryCaptureNetwork(int readTimeoutMs) : m_state(std::make_shared<State>())
{
    m_state->readTimeoutMs = readTimeoutMs;
}

MemoryCaptureNetwork::~MemoryCaptureNetwork() = default;

std::unique_ptr<CaptureHandle> MemoryCaptureNetwork::open(const QString& deviceName, QString* errorText)
{
    {
        const std::lock_guard<std::mutex> locker(m_state->mutex);
        // A refused device fails as an unusable adapter would, logging the same line a real open
        // failure logs.
        if (m_state->refused.contains(deviceName)) {
            const QString error = QStringLiteral("%1: No such device exists").arg(deviceName);
            qDebug().noquote() << deviceName << "Init Pcap Fail.nUnable to Open Adapter." << error;
            if (errorText != nullptr)
                *errorText = error;
            return nullptr;
        }
    }
    // The port registers itself in its constructor, so it receives frames from this point on.
    return std::make_unique<Port>(m_state, deviceName);
}

void MemoryCaptureNetwork::refuseDevice(const QString& deviceName)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    m_state->refused.insert(deviceName);
}

void MemoryCaptureNetwork::setSendFails(bool fails)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    m_state->sendFails = fails;
}

void MemoryCaptureNetwork::failSends(const QString& deviceName)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    m_state->failingSends.insert(deviceName);
}

void MemoryCaptureNetwork::failReads(const QString& deviceName)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    m_state->failingReads.insert(deviceName);
}

void MemoryCaptureNetwork::setResponder(Responder responder)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    m_state->responder = std::move(responder);
}

void MemoryCaptureNetwork::inject(const QByteArray& frame, const QString& deviceName)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    for (Port* port : m_state->ports) {
        // An empty device name reaches every port. Injected frames still pass each port's filter.
        if (deviceName.isEmpty() || port->deviceName() == deviceName)
            port->deliver(frame);
    }
}

QList<QByteArray> MemoryCaptureNetwork::sentFrames() const
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    // A list of its own, not a shared one: the shared list would detach outside the lock while a sender
    // appends to it.
    QList<QByteArray> frames;
    frames.reserve(m_state->sent.size());
    for (const QByteArray& frame : qAsConst(m_state->sent))
        frames.append(frame);
    return frames;
}

QStringList MemoryCaptureNetwork::openDevices() const
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    QStringList names;
    // One name per open port, so a device opened twice appears twice.
    for (const Port* port : m_state->ports)
        names << port->deviceName();
    return names;
}
