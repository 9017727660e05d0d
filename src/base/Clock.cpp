/*
 * Supplies Clock::system(), one process-wide clock created on first call: its monotonic
 * milliseconds count from that moment and its wall seconds come from the system time.
 */
#include "base/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {
class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }
    qint64 wallSeconds() const override { return QDateTime::currentSecsSinceEpoch(); }

private:
    QElapsedTimer m_timer;
};
} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
