#pragma once

#include "discovery/engine/ZvspPendingSlots.h"
#include "discovery/records/ZvIpcInfo.h"

#include <QString>
#include <QVector>
#include <condition_variable>
#include <mutex>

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

    // The table all engines of the process share.
    static ZvspPendingTable& instance();

    // Registers a request sent at wallSeconds (nowMs on the monotonic clock). A request of the same kind to
    // the same MAC that is still waiting is renewed instead of added again: a request sent on several
    // adapters is one request, answered or timed out once. Returns false when it went to the overflow list.
    bool add(const ZvIpcInfo& request, qint64 wallSeconds, qint64 nowMs);
    // Clears every entry of this MAC; true when one existed, and then *matched (when given) gets the
    // first, for its raw-path flag. Callers clear before they report the answer.
    bool take(const quint8* mac, ZvIpcInfo* matched);
    // Removes the requests older than the time-out; each comes back with result 1 (time-out).
    QVector<ZvIpcInfo> takeExpired(qint64 nowMs);
    // Withdraws a request whose frame could not be sent after all.
    void remove(const quint8* mac, qint32 requestKind);

    int waiting() const;
    void clear();

private:
    struct Slot : ZvIpcInfo
    {
        qint64 sentMs = 0;
        static bool isFree(const Slot& slot) { return slot.result == 0; }
    };

    mutable std::mutex m_mutex;
    ZvspPendingSlots<Slot, kSlots> m_slots;
};

// Lets the engines' checkers sleep while both tables are empty: with nothing waiting there is nothing to
// time out, and waking twenty times a second per adapter on an idle network costs CPU for nothing.
// Every registration (and every stop) moves the generation on and wakes the sleepers.
class ZvspPendingWake
{
public:
    static ZvspPendingWake& instance();

    quint64 generation() const;
    // Returns when the generation differs from seen, or after at most maxWaitMs.
    void waitForChange(quint64 seen, int maxWaitMs);
    void wakeAll();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_generation = 0;
};

// The recorders' requests: kind, MAC (upper-cased colon form) and the time it was sent.
class ZvspNvrPendingTable
{
public:
    static constexpr int kSlots = 128;

    // NVR request kinds.
    enum Kind : qint32
    {
        Challenge = 0,
        Activate = 1,
        SetSqaChallenge = 2,
        SetSqa = 3,
        QaChallenge = 4,
    };

    struct Entry
    {
        qint32 kind = 0;
        QString mac;
        qint64 time = 0; // wall seconds
        qint64 sentMs = 0;

        static bool isFree(const Entry& entry) { return entry.time == 0; }
    };

    static ZvspNvrPendingTable& instance();

    // Same rules as the camera table: renewal of a waiting (kind, MAC), overflow beyond 128.
    bool add(qint32 kind, const QString& mac, qint64 wallSeconds, qint64 nowMs);
    // Clears every entry of this MAC (compared in upper case); true when one existed.
    bool take(const QString& mac);
    QVector<Entry> takeExpired(qint64 nowMs);
    void remove(qint32 kind, const QString& mac);

    int waiting() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    ZvspPendingSlots<Entry, kSlots> m_slots;
};
