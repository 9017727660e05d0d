/*
 * Polls once a second while started and emits stalled when the injected clock has moved at least
 * the time-out past the last touch.
 */
#include "online/StallWatch.h"

namespace {
constexpr int kTickMs = 1000;
}

StallWatch::StallWatch(int timeoutMs, Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_timeoutMs(timeoutMs)
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &StallWatch::check);
}

void StallWatch::start()
{
    touch();
    m_tick.start();
}

void StallWatch::stop()
{
    m_tick.stop();
}

void StallWatch::touch()
{
    m_lastMs = m_clock.nowMs();
}

void StallWatch::check()
{
    if (!m_tick.isActive() || m_clock.nowMs() - m_lastMs < m_timeoutMs)
        return;
    // Stopping first makes stalled fire once until start() is called again.
    m_tick.stop();
    emit stalled();
}
