#pragma once

#include "base/Clock.h"

#include <atomic>

// When a live stream counts as stalled and how long to wait before opening it again. A stream that
// delivered no picture for kStallMs (counted from its opening) is given up and reopened; reopening
// waits a back-off that doubles after every attempt that brought no picture, up to kMaxBackoffMs, and
// starts again from kFirstBackoffMs once a picture came. Thread-safe: the stream's interrupt check
// reads it while its thread notes pictures.
class StreamWatchdog
{
public:
    static constexpr qint64 kStallMs = 5000;
    static constexpr qint64 kFirstBackoffMs = 500;
    static constexpr qint64 kMaxBackoffMs = 8000;

    explicit StreamWatchdog(const Clock& clock) : m_clock(clock) {}

    // A new attempt to open the stream starts the stall time.
    void opening() { m_lastPictureMs = m_clock.nowMs(); }
    void picture()
    {
        m_lastPictureMs = m_clock.nowMs();
        m_pictureSinceOpen = true;
    }
    bool stalled() const { return m_clock.nowMs() - m_lastPictureMs >= kStallMs; }
    // The wait before the next attempt, after the current one ended.
    qint64 nextBackoffMs();

private:
    const Clock& m_clock;
    std::atomic<qint64> m_lastPictureMs{0};
    std::atomic_bool m_pictureSinceOpen{false};
    qint64 m_backoffMs = kFirstBackoffMs;
};
