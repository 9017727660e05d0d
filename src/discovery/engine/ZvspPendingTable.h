#pragma once

#include "discovery/codec/ZvspAnswers.h"
#include "discovery/engine/ZvspPendingSlots.h"
#include "discovery/records/ZvIpcInfo.h"

#include <QString>
#include <QVector>
#include <condition_variable>
#include <mutex>

// Lets the engines' checkers sleep while both tables are empty: with nothing waiting there is nothing to
// time out, and waking twenty times a second per adapter on an idle network costs CPU for nothing.
// Every registration (and every stop) moves the generation on and wakes the sleepers.
class ZvspPendingWake
{
public:
    quint64 generation() const;
    // Returns when the generation differs from seen, or after at most maxWaitMs.
    void waitForChange(quint64 seen, int maxWaitMs);
    void wakeAll();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_generation = 0;
};

// Requests that wait for a device's answer, shared by every engine of the process. A slot holds the
// request's record, with the time it was registered (wall seconds) in place of the result; time 0 means
// free. Every registered request ends exactly once: its answer clears it, or the checker takes it out
// after the time-out and reports a time-out. The age is measured in milliseconds on the monotonic clock:
// in whole wall seconds a request sent late in a second would time out after barely 14 seconds.
//
// The 128 slots are the normal capacity. Requests that find no free slot wait in an overflow list under
// the same rules, so a full table never turns a request into one that neither answers nor times out.
class ZvspPendingTable
{
public:
    static constexpr int kSlots = 128;
    // A request is late from this age on; the checker's rounds add at most a few tens of milliseconds.
    static constexpr qint64 kTimeoutMs = 15000;

    explicit ZvspPendingTable(ZvspPendingWake& wake) : m_wake(wake) {}

    // Registers a request sent at wallSeconds (nowMs on the monotonic clock), once for all the adapters it
    // goes out on. A request of the same kind to the same MAC that is still waiting is renewed instead of
    // added again. Returns false when it went to the overflow list.
    bool add(const ZvIpcInfo& request, qint64 wallSeconds, qint64 nowMs);
    // Clears every entry of this MAC; true when one existed, and then *matched (when given) gets the
    // first, for its raw-path flag. Callers clear before they report the answer.
    bool take(const quint8* mac, ZvIpcInfo* matched);
    // Removes the requests older than the time-out; each comes back with result 1 (time-out).
    QVector<ZvIpcInfo> takeExpired(qint64 nowMs);
    // Withdraws a request that went out on no adapter at all.
    void remove(const quint8* mac, qint32 requestKind);

    int waiting() const;
    void clear();

private:
    struct Slot : ZvIpcInfo
    {
        qint64 sentMs = 0;
        static bool isFree(const Slot& slot) { return slot.result == 0; }
    };

    ZvspPendingWake& m_wake;
    mutable std::mutex m_mutex;
    ZvspPendingSlots<Slot, kSlots> m_slots;
};

// The recorders' requests: kind, MAC (upper-cased colon form) and the time it was sent.
class ZvspNvrPendingTable
{
public:
    static constexpr int kSlots = 128;

    struct Entry
    {
        ZvspNvrKind kind = ZvspNvrKind::Challenge;
        QString mac;
        qint64 time = 0; // wall seconds
        qint64 sentMs = 0;

        static bool isFree(const Entry& entry) { return entry.time == 0; }
    };

    explicit ZvspNvrPendingTable(ZvspPendingWake& wake) : m_wake(wake) {}

    // Same rules as the camera table: renewal of a waiting (kind, MAC), overflow beyond 128.
    bool add(ZvspNvrKind kind, const QString& mac, qint64 wallSeconds, qint64 nowMs);
    // Clears every entry of this MAC (compared in upper case); true when one existed.
    bool take(const QString& mac);
    QVector<Entry> takeExpired(qint64 nowMs);
    void remove(ZvspNvrKind kind, const QString& mac);

    int waiting() const;
    void clear();

private:
    ZvspPendingWake& m_wake;
    mutable std::mutex m_mutex;
    ZvspPendingSlots<Entry, kSlots> m_slots;
};

// The two tables every engine of the process checks, and what wakes their checkers. The discovery
// service owns them and hands them to the engines it builds.
struct ZvspPendingTables
{
    ZvspPendingWake wake;
    ZvspPendingTable cameras{wake};
    ZvspNvrPendingTable nvrs{wake};

    bool empty() const { return cameras.waiting() == 0 && nvrs.waiting() == 0; }
};
