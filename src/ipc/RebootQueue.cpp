/*
 * Runs queued reboot calls one at a time on a single worker thread. append hands out an increasing
 * ticket from any thread. The worker wakes every kTickMs and drains at most one entry per tick,
 * unless pauseAfterReset has set a quiet period. It reports each outcome with rebootDone, emitted
 * from the worker thread.
 */
#include "ipc/RebootQueue.h"

#include "base/Clock.h"
#include "sdk/ZvIpcSdk.h"

#include <chrono>

RebootQueue::RebootQueue(Clock& clock, RebootCall reboot, QObject* parent)
    : QObject(parent), m_clock(clock), m_reboot(std::move(reboot))
{}

RebootQueue::~RebootQueue()
{
    stopThread();
}

RebootQueue& RebootQueue::shared()
{
    static RebootQueue queue(Clock::system(), [](int handle) { return Zv_Ipc_RebootSystem(handle); });
    // The comma expression starts the thread exactly once, during the thread-safe initialisation
    // of a local static.
    static const bool started = (queue.startThread(), true);
    Q_UNUSED(started)
    return queue;
}

quint64 RebootQueue::append(int handle)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 ticket = m_nextTicket++;
    m_entries.push_back({ticket, handle});
    return ticket;
}

void RebootQueue::pauseAfterReset()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 until = m_clock.nowMs() + kPauseAfterResetMs;
    // A pause is never shortened: whichever end lies further out is kept.
    if (!m_hasPause || until > m_pausedUntilMs)
        m_pausedUntilMs = until;
    m_hasPause = true;
}

bool RebootQueue::drainOnce()
{
    Entry entry{};
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hasPause) {
            if (m_clock.nowMs() < m_pausedUntilMs)
                return false;
            m_hasPause = false;
        }
        if (m_entries.empty())
            return false;
        entry = m_entries.front();
        m_entries.pop_front();
    }
    // The call runs outside the lock: a slow camera must not hold up appends from the pages.
    const int result = m_reboot(entry.handle);
    emit rebootDone(entry.ticket, entry.handle, result);
    return true;
}

void RebootQueue::startThread()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            // The timeout alone paces the drain; the only notify comes from stopThread.
            m_wake.wait_for(lock, std::chrono::milliseconds(kTickMs));
            if (m_stop)
                break;
            // drainOnce takes the same non-recursive mutex itself, so the lock must be released
            // first.
            lock.unlock();
            drainOnce();
            lock.lock();
        }
    });
}

int RebootQueue::pending() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_entries.size());
}

void RebootQueue::stopThread()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The notify ends the wait at once rather than after up to a tick. join then waits out any
    // reboot call in progress, and entries still queued are not run.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}
