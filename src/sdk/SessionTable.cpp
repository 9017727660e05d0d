/*
 * Hands out login handles from one counter shared by every table in the process, and keeps
 * sessions in a hash beside a recency list. When the table is full, the least recently used entry
 * is evicted; find moves the entry it returns to the front.
 */
#include "SessionTable.h"

#include "CameraBackend.h"

#include <atomic>
#include <climits>

namespace {

std::atomic_int g_nextHandle{1};

} // namespace

// A capacity below 1 becomes 1, so add always has room once it has evicted.
SessionTable::SessionTable(int capacity) : m_capacity(qMax(1, capacity)) {}

int SessionTable::add(std::shared_ptr<CameraSession> session)
{
    int handle = g_nextHandle.load();
    // The counter stops at INT_MAX instead of wrapping, so a handle is never issued twice.
    do {
        if (handle == INT_MAX)
            return -1;
    } while (!g_nextHandle.compare_exchange_weak(handle, handle + 1));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Example with capacity 2: handles 1 and 2 are added, find(1) moves 1 to the front, and the
    // next add returns 3 and evicts 2.
    while (m_entries.size() >= m_capacity) {
        m_entries.remove(m_useOrder.back());
        m_useOrder.pop_back();
    }
    m_useOrder.push_front(handle);
    m_entries.insert(handle, Entry{std::move(session), m_useOrder.begin()});
    return handle;
}

std::shared_ptr<CameraSession> SessionTable::find(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return nullptr;
    // splice moves the existing list node, so the iterator stored in the entry stays valid.
    m_useOrder.splice(m_useOrder.begin(), m_useOrder, it->use);
    return it->session;
}

int SessionTable::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
