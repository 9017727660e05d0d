#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

// When an engine's searcher sends the search, on the monotonic clock. Each refresh starts a short
// burst, because broadcast and multicast get lost on busy or bridged LANs and a lost answer would
// otherwise wait for the next round; answers of one device are merged, so repeats cost nothing. After
// the burst the search repeats every 30 seconds, counted from the refresh.
class ZvspSearchSchedule
{
public:
    static constexpr qint64 kRoundMs = 30000;
    static constexpr std::array<qint64, 3> kBurstOffsetsMs{0, 250, 750};

    enum class Due
    {
        Nothing,
        Round,    // the UDP search of a round
        Repeat,   // a later search of a burst: raw and UDP
        BurstUdp, // the UDP search at the start of a burst; its raw search goes out with the refresh
    };

    // Starts a burst at nowMs; without repeats only its first search (one search per refresh).
    void burst(qint64 nowMs, bool repeats = true);
    // The search due at nowMs (the earliest one when several are late, each taken once).
    Due take(qint64 nowMs);
    // Milliseconds until the next search; 0 when one is due; -1 when none is scheduled.
    qint64 untilNext(qint64 nowMs) const;

private:
    struct Entry
    {
        qint64 atMs;
        Due due;
    };
    std::vector<Entry> m_burst; // in time order
    qint64 m_nextRoundMs = -1;
};
