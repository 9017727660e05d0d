#pragma once

#include <QHash>
#include <list>
#include <memory>
#include <mutex>

class CameraSession;

// Login handles of the camera library. Callers never log out, so the table holds at most `capacity`
// sessions and evicts the least recently used one; handles count up across every table of the process
// (the library may be destroyed and set up again) and are never given twice, so an evicted or old
// handle finds nothing instead of another camera's session.
class SessionTable
{
public:
    explicit SessionTable(int capacity);

    // The new handle (1, 2, ...), or -1 when the handles are used up.
    int add(std::shared_ptr<CameraSession> session);
    // The session of a handle, marked as just used; nullptr for an unknown or evicted handle.
    std::shared_ptr<CameraSession> find(int handle);
    int size() const;
    int capacity() const { return m_capacity; }

private:
    struct Entry
    {
        std::shared_ptr<CameraSession> session;
        std::list<int>::iterator use;
    };

    const int m_capacity;
    mutable std::mutex m_mutex;
    QHash<int, Entry> m_entries;
    std::list<int> m_useOrder; // front: most recently used
};
