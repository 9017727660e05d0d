/*
 * Keeps the pending burst searches and the next round time, hands out one due search per take
 * call, and tells untilNext how long to wait. No round is ever due before the first burst, because
 * m_nextRoundMs starts at -1.
 */
#include "discovery/engine/ZvspSearchSchedule.h"

#include <algorithm>

void ZvspSearchSchedule::burst(qint64 nowMs, bool repeats)
{
    m_burst.clear();
    // Without repeats, only the entry at offset 0 is queued, and it is tagged BurstUdp.
    const std::size_t searches = repeats ? kBurstOffsetsMs.size() : 1;
    for (std::size_t i = 0; i < searches; ++i)
        m_burst.push_back({nowMs + kBurstOffsetsMs[i], i == 0 ? Due::BurstUdp : Due::Repeat});
    m_nextRoundMs = nowMs + kRoundMs;
}

ZvspSearchSchedule::Due ZvspSearchSchedule::take(qint64 nowMs)
{
    // A due burst entry is served before a due round; each call removes at most one entry.
    if (!m_burst.empty() && m_burst.front().atMs <= nowMs) {
        const Due due = m_burst.front().due;
        m_burst.erase(m_burst.begin());
        return due;
    }
    if (m_nextRoundMs >= 0 && m_nextRoundMs <= nowMs) {
        // A round is never sent twice to catch up after the process stood still.
        while (m_nextRoundMs <= nowMs)
            m_nextRoundMs += kRoundMs;
        return Due::Round;
    }
    return Due::Nothing;
}

qint64 ZvspSearchSchedule::untilNext(qint64 nowMs) const
{
    qint64 next = m_nextRoundMs;
    if (!m_burst.empty())
        next = next < 0 ? m_burst.front().atMs : std::min(next, m_burst.front().atMs);
    if (next < 0)
        return -1;
    return std::max<qint64>(0, next - nowMs);
}
