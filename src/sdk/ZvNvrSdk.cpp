/*
 * Implements the recorder library's login and system calls on one process-wide runtime that holds
 * a camera backend and a table of sessions keyed by handle. Zv_Nvr_Sdk_Login checks that the texts
 * fit their buffers, opens a session through the backend, stores it and returns its handle,
 * leaving a per-thread error code. Later calls look the handle up through zvNvrSession and run on
 * the session found, failing with kCameraFailed when there is no runtime or the handle is unknown.
 */
#include "ZvNvrSdk.h"

#include "CameraBackend.h"
#include "HttpClient.h"
#include "OwnProtocolBackend.h"
#include "SdkRuntime.h"
#include "ZvNvrSession.h"

#include <QJsonObject>
#include <QString>
#include <cstring>
#include <mutex>

namespace {

// Shared with the other recorder files through zvNvrSession; current() is null until a runtime is
// installed.
SdkRuntimeSlot g_runtime;
// Logins run on many worker threads at once: each reads its own login's error.
thread_local int t_lastError = kZvNvrErrorNone;

// The text when it fits its buffer with the terminator; false otherwise.
bool fitting(const char* text, std::size_t bufferSize, QString& out)
{
    if (!text)
        return false;
    // strnlen reads at most bufferSize bytes, so a length equal to bufferSize means no terminator
    // fits: with a 32-byte address buffer, 31 characters pass and 32 are refused.
    const std::size_t length = strnlen(text, bufferSize);
    if (length >= bufferSize)
        return false;
    out = QString::fromUtf8(text, static_cast<int>(length));
    return true;
}

int lastErrorOf(CameraLoginError error)
{
    // Unreachable, and any value not listed, end at kZvNvrErrorFailed below.
    switch (error) {
    case CameraLoginError::None:
        return kZvNvrErrorNone;
    case CameraLoginError::BadCredentials:
        return kZvNvrErrorCredentials;
    case CameraLoginError::NoPermission:
        return kZvNvrErrorNoPermission;
    case CameraLoginError::Unsupported:
        return kZvNvrErrorNotAccepted;
    case CameraLoginError::Unreachable:
        break;
    }
    return kZvNvrErrorFailed;
}

template <typename Operation> int withSession(int handle, Operation operation)
{
    // The shared pointer keeps the session alive while the operation runs; an unknown handle or a
    // missing runtime gives kCameraFailed without calling it.
    const std::shared_ptr<CameraSession> session = zvNvrSession(handle);
    return session ? operation(*session) : kCameraFailed;
}

} // namespace

std::shared_ptr<CameraSession> zvNvrSession(int handle)
{
    const std::shared_ptr<SdkRuntime> current = g_runtime.current();
    return current ? current->sessions.find(handle) : nullptr;
}

void ZvNvrSdkSetup::init(std::unique_ptr<CameraBackend> backend, int sessionCapacity)
{
    g_runtime.install(std::move(backend), sessionCapacity);
}

void ZvNvrSdkSetup::destroy()
{
    g_runtime.clear();
}

int Zv_Nvr_Sdk_Init()
{
    // Two first calls at once must not both set up: the second would drop the first one's sessions.
    static std::mutex initMutex;
    const std::lock_guard<std::mutex> lock(initMutex);
    // Only the first call installs, so repeated calls keep the existing sessions and all return 0.
    if (!g_runtime.current())
        ZvNvrSdkSetup::init(std::make_unique<OwnProtocolBackend>(HttpClient::shared()),
                            ZvNvrSdkSetup::kDefaultSessionCapacity);
    return 0;
}

int Zv_Nvr_Sdk_Login(const char* address, const char* /*address2*/, int port, const char* user,
                     const char* password)
{
    CameraEndpoint endpoint;
    QString userText;
    QString passwordText;
    // Texts are checked before the runtime, so an over-long text reports kZvNvrErrorTextTooLong
    // even when the library is not initialised.
    if (!fitting(address, kZvNvrIpSize, endpoint.address) || !fitting(user, kZvNvrUserSize, userText) ||
        !fitting(password, kZvNvrPasswordSize, passwordText)) {
        t_lastError = kZvNvrErrorTextTooLong;
        return -1;
    }
    const std::shared_ptr<SdkRuntime> current = g_runtime.current();
    if (!current) {
        t_lastError = kZvNvrErrorNotInitialised;
        return -1;
    }
    endpoint.port = port;
    CameraLoginError error = CameraLoginError::None;
    std::shared_ptr<CameraSession> session = current->backend->open(endpoint, userText, passwordText, error);
    // Set after every backend call, so each login overwrites this thread's previous error.
    t_lastError = lastErrorOf(error);
    if (!session) {
        // A null session with no reported error still counts as a failure.
        if (t_lastError == kZvNvrErrorNone)
            t_lastError = kZvNvrErrorFailed;
        return -1;
    }
    const int handle = current->sessions.add(std::move(session));
    // A negative handle means the session table refused the session; it is returned as is.
    if (handle < 0)
        t_lastError = kZvNvrErrorHandlesExhausted;
    return handle;
}

int Zv_Nvr_Sdk_GetLastError()
{
    return t_lastError;
}

int Zv_Nvr_Sdk_RebootSystem(int handle)
{
    return withSession(handle, [](CameraSession& s) { return s.reboot(); });
}

int Zv_Nvr_Sdk_ResetSystem(int handle, int resetNetwork, int resetUsers)
{
    return withSession(handle, [&](CameraSession& s) { return s.reset(resetNetwork == 0, resetUsers == 0); });
}

int Zv_Nvr_Sdk_GetSystemInfo(int handle, Zv_Nvr_SystemInfo* info)
{
    if (!info)
        return kCameraFailed;
    return withSession(handle, [info](CameraSession& s) {
        const CameraSystemInfo read = s.systemInfo();
        *info = Zv_Nvr_SystemInfo{};
        copySdkText(info->model, sizeof info->model, read.model);
        copySdkText(info->firmware, sizeof info->firmware, read.firmware);
        copySdkText(info->interfaceVersion, sizeof info->interfaceVersion, read.interfaceVersion);
        copySdkText(info->serial, sizeof info->serial, read.serial);
        copySdkText(info->name, sizeof info->name, read.name);
        QJsonObject status;
        if (s.settings(CameraSettingsGroup::RecorderStatus, 0, status) == kCameraOk)
            copySdkText(info->upTime, sizeof info->upTime, status.value(QLatin1String("uptime")).toString());
        // Success needs a model or a firmware text; the uptime stays empty when the status read
        // fails, since info was zeroed first.
        return read.model.isEmpty() && read.firmware.isEmpty() ? static_cast<int>(kCameraFailed)
                                                               : static_cast<int>(kCameraOk);
    });
}

int zvNvrFoldRun(int handle, int lastError, int operationResult)
{
    // A login returning -1 with last error 3 gives kZvNvrRunLoginRefused (32); handle 5 with
    // operation result 0 gives kZvNvrRunSuccess.
    if (handle < 0)
        return lastError == kZvNvrErrorCredentials ? kZvNvrRunLoginRefused : kZvNvrRunOtherFailure;
    return operationResult == 0 ? kZvNvrRunSuccess : kZvNvrRunOperationFailed;
}
