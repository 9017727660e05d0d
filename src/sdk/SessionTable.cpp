#include "SessionTable.h"

#include "CameraBackend.h"

#include <climits>

SessionTable::SessionTable(int capacity) : m_capacity(qMax(1, capacity)) {}

int SessionTable::add(std::shared_ptr<CameraSession> session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nextHandle == INT_MAX)
        return -1;
    while (m_entries.size() >= m_capacity) {
        m_entries.remove(m_useOrder.back());
        m_useOrder.pop_back();
    }
    const int handle = m_nextHandle++;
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
    m_useOrder.splice(m_useOrder.begin(), m_useOrder, it->use);
    return it->session;
}

int SessionTable::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
