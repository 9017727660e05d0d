/*
 * Returns the current reopen wait and doubles the one after it. A picture noted since the last
 * call resets the wait first.
 */
#include "StreamWatchdog.h"

#include <algorithm>

qint64 StreamWatchdog::nextBackoffMs()
{
    if (m_pictureSinceOpen.exchange(false))
        m_backoffMs = kFirstBackoffMs;
    const qint64 wait = m_backoffMs;
    // Example without pictures: 500, 1000, 2000, 4000, 8000, 8000 ms.
    m_backoffMs = std::min(m_backoffMs * 2, kMaxBackoffMs);
    return wait;
}
