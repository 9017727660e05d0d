#pragma once

#include <QtGlobal>
#include <atomic>

// The time source of engines, sweeps, queues and time-outs. Production code reads Clock::system();
// tests hand a ManualClock to the object under test and move time forward explicitly, so a 64-second
// sweep or a 15-second time-out is tested in milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (not the wall clock): only differences are meaningful.
    virtual qint64 nowMs() const = 0;
    // Wall-clock seconds since the epoch, for records that store when something was seen.
    virtual qint64 wallSeconds() const = 0;

    static Clock& system();
};

class ManualClock final : public Clock
{
public:
    explicit ManualClock(qint64 startMs = 1'000'000, qint64 wallStart = 1'800'000'000)
        : m_ms(startMs), m_wallStart(wallStart), m_startMs(startMs)
    {}
    qint64 nowMs() const override { return m_ms.load(); }
    qint64 wallSeconds() const override { return m_wallStart + (m_ms.load() - m_startMs) / 1000; }
    void advance(qint64 ms) { m_ms += ms; }
    // The wall clock is set (or synchronised) by seconds; the monotonic scale does not move.
    void stepWall(qint64 seconds) { m_wallStart += seconds; }

private:
    std::atomic<qint64> m_ms;
    std::atomic<qint64> m_wallStart;
    qint64 m_startMs;
};
