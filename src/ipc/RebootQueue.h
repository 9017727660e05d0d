#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class Clock;

// The one queue through which every camera reboot goes. Its thread takes one login handle every
// 200 ms and reboots that camera; after a successful reset it holds back for 25 seconds on the injected
// clock, so that a camera is never rebooted in the middle of its reset. A second reset during a pause
// extends it to 25 seconds after the latest reset. Each reboot's outcome is reported by rebootDone.
class RebootQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 200;
    static constexpr qint64 kPauseAfterResetMs = 25000;
    using RebootCall = std::function<int(int handle)>;

    RebootQueue(Clock& clock, RebootCall reboot, QObject* parent = nullptr);
    ~RebootQueue() override;
    Q_DISABLE_COPY_MOVE(RebootQueue)

    // The process-wide queue on the system clock and the camera library, its thread running.
    static RebootQueue& shared();

    // Thread-safe. Returns the ticket that rebootDone will carry.
    quint64 append(int handle);
    // Thread-safe: call right after a successful reset.
    void pauseAfterReset();
    // One step of the drain: reboots the first queued camera unless paused. False when nothing ran.
    bool drainOnce();
    // Starts the thread that drains every kTickMs milliseconds.
    void startThread();
    int pending() const;

signals:
    // From the queue's thread: result 0 when the camera took the reboot.
    void rebootDone(quint64 ticket, int handle, int result);

private:
    struct Entry
    {
        quint64 ticket;
        int handle;
    };
    void stopThread();

    Clock& m_clock;
    RebootCall m_reboot;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_entries;
    quint64 m_nextTicket = 1;
    qint64 m_pausedUntilMs = 0;
    bool m_hasPause = false;
    bool m_stop = false;
    std::thread m_thread;
};
