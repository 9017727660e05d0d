#pragma once

#include <QVector>
#include <algorithm>
#include <array>

// The slot store behind both pending-request tables: a fixed array of N slots plus an overflow list for
// requests that find every slot taken, so that a burst never loses a request. Entries that leave free a
// slot make room for the oldest overflow entry. Not locked: the tables lock around every call.
// Entry needs a static `isFree(const Entry&)`, and a default-constructed Entry is free.
template <typename Entry, int N> class ZvspPendingSlots
{
public:
    // Replaces the first waiting entry that `same` matches, or stores entry in a free slot, or appends
    // it to the overflow. Returns false when it went to (or stayed in) the overflow.
    template <typename Same> bool put(const Entry& entry, Same same)
    {
        for (Entry& slot : m_slots) {
            if (!Entry::isFree(slot) && same(slot)) {
                slot = entry;
                return true;
            }
        }
        for (Entry& slot : m_overflow) {
            if (same(slot)) {
                slot = entry;
                return false;
            }
        }
        for (Entry& slot : m_slots) {
            if (Entry::isFree(slot)) {
                slot = entry;
                return true;
            }
        }
        m_overflow.append(entry);
        return false;
    }

    // Frees every waiting entry for which take(entry) returns true, then refills from the overflow.
    template <typename Take> void takeIf(Take take)
    {
        for (Entry& slot : m_slots) {
            if (!Entry::isFree(slot) && take(static_cast<const Entry&>(slot)))
                slot = Entry{};
        }
        m_overflow.erase(std::remove_if(m_overflow.begin(), m_overflow.end(),
                                        [&](const Entry& entry) { return take(entry); }),
                         m_overflow.end());
        for (Entry& slot : m_slots) {
            if (m_overflow.isEmpty())
                break;
            if (Entry::isFree(slot))
                slot = m_overflow.takeFirst();
        }
    }

    int waiting() const
    {
        return static_cast<int>(std::count_if(m_slots.begin(), m_slots.end(),
                                              [](const Entry& slot) { return !Entry::isFree(slot); })) +
               m_overflow.size();
    }

    void clear()
    {
        m_slots.fill(Entry{});
        m_overflow.clear();
    }

private:
    std::array<Entry, N> m_slots{};
    QVector<Entry> m_overflow;
};
