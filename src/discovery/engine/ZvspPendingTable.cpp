/*
 * Implements the camera and recorder pending-request tables on the shared slot store, each call
 * taken under its table's own mutex, and the generation counter that wakes the checkers.
 * Registering bumps the wake only after the table lock is released. An answer clears every entry
 * of its MAC through take, the checker drains late entries through takeExpired, and remove
 * withdraws one kind and MAC. Both tables use the same lateness rule, so camera and recorder
 * requests time out alike.
 */
#include "discovery/engine/ZvspPendingTable.h"

#include "discovery/records/ZvMac.h"

namespace {

// The boundary counts as late: a request sent at 1000 ms is late from 16000 ms on, but not at
// 15999 ms.
bool isLate(qint64 sentMs, qint64 nowMs)
{
    return nowMs - sentMs >= ZvspPendingTable::kTimeoutMs;
}

} // namespace

quint64 ZvspPendingWake::generation() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_generation;
}

void ZvspPendingWake::waitForChange(quint64 seen, int maxWaitMs)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    // The predicate returns at once when a wakeAll came between the caller's generation() and this
    // call, and it ignores spurious wake-ups.
    m_changed.wait_for(locker, std::chrono::milliseconds(maxWaitMs), [&] { return m_generation != seen; });
}

void ZvspPendingWake::wakeAll()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        // The generation moves on under the lock and the notify follows, so a waiter that read the
        // old value either sees the new one in its predicate or is woken.
        ++m_generation;
    }
    m_changed.notify_all();
}

bool ZvspPendingTable::add(const ZvIpcInfo& request, qint64 wallSeconds, qint64 nowMs)
{
    Slot entry;
    static_cast<ZvIpcInfo&>(entry) = request;
    // The slot's result word is its send time; 0 would read as a free slot.
    entry.result = static_cast<qint32>(qMax<qint64>(wallSeconds, 1));
    entry.sentMs = nowMs;
    bool inSlot = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        inSlot = m_slots.put(entry, [&](const Slot& slot) {
            return slot.requestKind == entry.requestKind && ZvMac::equal(slot.mac, entry.mac);
        });
    }
    // The wake follows the unlock, so a woken checker can take the table lock at once.
    m_wake.wakeAll();
    return inSlot;
}

bool ZvspPendingTable::take(const quint8* mac, ZvIpcInfo* matched)
{
    bool found = false;
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf([&](const Slot& slot) {
        if (!ZvMac::equal(slot.mac, mac))
            return false;
        // Only the first match is copied out, but entries of every kind for this MAC are freed.
        if (!found && matched)
            *matched = slot;
        found = true;
        return true;
    });
    return found;
}

QVector<ZvIpcInfo> ZvspPendingTable::takeExpired(qint64 nowMs)
{
    QVector<ZvIpcInfo> expired;
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf([&](const Slot& slot) {
        if (!isLate(slot.sentMs, nowMs))
            return false;
        expired.append(slot);
        // Only the returned copy carries the time-out result; the slot itself is freed by takeIf.
        expired.last().result = ZvIpcInfo::TimedOut;
        return true;
    });
    return expired;
}

void ZvspPendingTable::remove(const quint8* mac, qint32 requestKind)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf(
        [&](const Slot& slot) { return slot.requestKind == requestKind && ZvMac::equal(slot.mac, mac); });
}

int ZvspPendingTable::waiting() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_slots.waiting();
}

void ZvspPendingTable::clear()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.clear();
}

bool ZvspNvrPendingTable::add(ZvspNvrKind kind, const QString& mac, qint64 wallSeconds, qint64 nowMs)
{
    // The time is clamped to 1 because 0 marks a free entry, and the normalized MAC is the key
    // that take and remove compare against.
    const Entry entry{kind, ZvMac::normalized(mac), qMax<qint64>(wallSeconds, 1), nowMs};
    bool inSlot = false;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        inSlot =
            m_slots.put(entry, [&](const Entry& slot) { return slot.kind == kind && slot.mac == entry.mac; });
    }
    m_wake.wakeAll();
    return inSlot;
}

bool ZvspNvrPendingTable::take(const QString& mac)
{
    const QString key = ZvMac::normalized(mac);
    bool found = false;
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf([&](const Entry& slot) {
        const bool same = slot.mac == key;
        // Once any entry has matched, found stays true, and every matching entry is freed whatever
        // its kind.
        found = found || same;
        return same;
    });
    return found;
}

QVector<ZvspNvrPendingTable::Entry> ZvspNvrPendingTable::takeExpired(qint64 nowMs)
{
    QVector<Entry> expired;
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf([&](const Entry& slot) {
        if (!isLate(slot.sentMs, nowMs))
            return false;
        // Entries come back as registered, with their time still set; the caller turns them into
        // time-outs.
        expired.append(slot);
        return true;
    });
    return expired;
}

void ZvspNvrPendingTable::remove(ZvspNvrKind kind, const QString& mac)
{
    const QString key = ZvMac::normalized(mac);
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.takeIf([&](const Entry& slot) { return slot.kind == kind && slot.mac == key; });
}

int ZvspNvrPendingTable::waiting() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_slots.waiting();
}

void ZvspNvrPendingTable::clear()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_slots.clear();
}
