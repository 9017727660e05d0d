#pragma once

#include "CameraBackend.h"
#include "SessionTable.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>

// What a device library holds between its set-up and its end: the backend that serves the logins and
// the table of login handles. Calls running while the library is set up again keep the runtime they
// started with.
struct SdkRuntime
{
    std::unique_ptr<CameraBackend> backend;
    SessionTable sessions;

    SdkRuntime(std::unique_ptr<CameraBackend> b, int capacity) : backend(std::move(b)), sessions(capacity) {}
};

class SdkRuntimeSlot
{
public:
    std::shared_ptr<SdkRuntime> current() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_runtime;
    }
    void install(std::unique_ptr<CameraBackend> backend, int sessionCapacity)
    {
        auto created = std::make_shared<SdkRuntime>(std::move(backend), sessionCapacity);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runtime = std::move(created);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runtime.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<SdkRuntime> m_runtime;
};

// Copies text into a caller's fixed buffer of size bytes, cut to fit and always terminated.
void copySdkText(char* target, std::size_t size, const QString& text);
