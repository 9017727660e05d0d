/*
 * Runs the status query of one recorder through an NvrStatusLibraries object and reports each
 * result through NvrStatusEvents callbacks. run logs in with the recorder library. When that login
 * fails, it either hands over to runClient for the not-accepted error or reports a credentials or
 * connection text. After a successful login it reads system info, then the camera list. runClient
 * reads the cameras first, then the uptime, and releases its handle before returning. system()
 * hands out one shared SystemLibraries, which sets the client library's key-file root only once.
 * Status texts come from langText with numeric ids and English fallbacks.
 */
#include "nvr/status/NvrStatusQuery.h"

#include "base/AppPaths.h"
#include "base/DebugPrint.h"
#include "base/Language.h"
#include "sdk/ZvNvrSdkRecorder.h"

#include <cstring>
#include <mutex>

namespace {

// strnlen stops at the first zero or at the end of the buffer, so a fixed char array with no
// terminator is not read past its end.
QString textOf(const char* buffer, std::size_t size)
{
    return QString::fromUtf8(buffer, static_cast<int>(strnlen(buffer, size)));
}

NvrCameraEntry cameraOf(const Zv_Nvr_IpcEntry& entry)
{
    NvrCameraEntry camera;
    camera.channel = entry.channel;
    camera.port = entry.port;
    camera.protocol = entry.protocol;
    camera.state = entry.state;
    camera.address = textOf(entry.address, sizeof entry.address);
    camera.name = textOf(entry.name, sizeof entry.name);
    return camera;
}

QString failedText(const QString& target)
{
    return langText(111014, QStringLiteral("[ %1 ] fail to login.")).arg(target);
}

QString connectionErrorText()
{
    return NvrStatusQuery::clientInitText(kSdkClientConnectError);
}

// Lists the cameras and sums them up in the status; nothing when the list could not be read.
void reportCameras(const QString& target, int listResult, const QVector<Zv_Nvr_IpcEntry>& entries,
                   const NvrStatusEvents& events)
{
    // A failed list and an empty list both report nothing, not even a "camera: 0" summary.
    if (listResult != 0 || entries.isEmpty())
        return;
    int connected = 0;
    for (const Zv_Nvr_IpcEntry& entry : entries) {
        const NvrCameraEntry camera = cameraOf(entry);
        events.insertCamera(target, camera);
        if (camera.connected())
            ++connected;
    }
    // The summary follows all inserts. Example: 3 entries, 2 with the connected state → "camera: 3
    // connected: 2".
    events.changeStatus(target, NvrStatusQuery::cameraSummary(entries.size(), connected));
}

void runClient(const NvrStatusTarget& target, const NvrStatusLogin& login, NvrStatusLibraries& libraries,
               const NvrStatusEvents& events)
{
    // Preset so that a library returning without writing the code reads as an init error.
    int code = kSdkClientInitError;
    const long handle = libraries.clientInit(target.address.toUtf8(), target.clientPort, login.user.toUtf8(),
                                             login.password.toUtf8(), code);
    // A zero handle with an OK code is reported as an init error, not as "Connect Success."
    if (code != kSdkClientOk || handle == 0) {
        events.changeStatus(target.address, NvrStatusQuery::clientInitText(
                                                code == kSdkClientOk ? kSdkClientInitError : code));
        events.logMessage(failedText(target.address));
        return;
    }
    events.logMessage(NvrStatusQuery::loginSuccessText(target.address));
    QVector<Zv_Nvr_IpcEntry> entries;
    // Here the camera list comes before the uptime, the reverse of the order in run.
    reportCameras(target.address, libraries.clientIpcList(handle, entries), entries, events);
    sdk_sysinfo info{};
    // A sysinfo failure only skips the uptime and does not end the query, unlike in run.
    if (libraries.clientSysInfo(handle, info) == 0)
        events.changeUptime(target.address, textOf(info.uptime, sizeof info.uptime));
    // Every path after a successful init reaches this call.
    libraries.clientDeinit(handle);
}

class SystemLibraries final : public NvrStatusLibraries
{
public:
    int login(const QByteArray& address, int port, const QByteArray& user,
              const QByteArray& password) override
    {
        // The library is initialised again before each login.
        Zv_Nvr_Sdk_Init();
        return Zv_Nvr_Sdk_Login(address.constData(), address.constData(), port, user.constData(),
                                password.constData());
    }
    int lastError() override { return Zv_Nvr_Sdk_GetLastError(); }
    int systemInfo(int handle, Zv_Nvr_SystemInfo& info) override
    {
        // Zeroed first, so fields the call does not fill read as empty.
        info = Zv_Nvr_SystemInfo{};
        return Zv_Nvr_Sdk_GetSystemInfo(handle, &info);
    }
    int ipcList(int handle, QVector<Zv_Nvr_IpcEntry>& entries) override
    {
        return listInto(entries, [handle](Zv_Nvr_IpcEntry* list, int* count) {
            return Zv_Nvr_Sdk_GetIpcList(handle, list, count);
        });
    }
    long clientInit(const QByteArray& address, int port, const QByteArray& user, const QByteArray& password,
                    int& error) override
    {
        // Because system() returns a single static instance, the key-file root is set at most once
        // per process, before the first sdk_init.
        std::call_once(m_keyRoot, [] {
            sdk_set_key_file_root(
                (AppPaths::writableDir() + QStringLiteral("/keyfile")).toUtf8().constData());
        });
        return sdk_init("tcp", address.constData(), port, user.constData(), password.constData(), &error);
    }
    int clientIpcList(long handle, QVector<Zv_Nvr_IpcEntry>& entries) override
    {
        return listInto(entries, [handle](Zv_Nvr_IpcEntry* list, int* count) {
            return sdk_get_ipclist(handle, list, count);
        });
    }
    int clientSysInfo(long handle, sdk_sysinfo& info) override
    {
        info = sdk_sysinfo{};
        return sdk_get_sysinfo(handle, &info);
    }
    void clientDeinit(long handle) override { sdk_deinit(handle); }

private:
    template <typename ListCall> static int listInto(QVector<Zv_Nvr_IpcEntry>& entries, ListCall call)
    {
        // Gives the library room for kZvNvrMaxIpcEntries entries, with count as both capacity and
        // result. On success the vector shrinks to the reported count (e.g. 5); on failure it is
        // emptied.
        entries.resize(kZvNvrMaxIpcEntries);
        int count = entries.size();
        const int result = call(entries.data(), &count);
        entries.resize(result == 0 ? count : 0);
        return result;
    }

    std::once_flag m_keyRoot;
};

} // namespace

bool NvrCameraEntry::connected() const
{
    return state == kZvNvrIpcConnected;
}

NvrStatusLibraries& NvrStatusLibraries::system()
{
    // Built on first use and shared by every later caller.
    static SystemLibraries libraries;
    return libraries;
}

QString NvrStatusQuery::clientInitText(int code)
{
    switch (code) {
    case kSdkClientOk:
        return langText(111006, QStringLiteral("Connect Success."));
    case kSdkClientNoMemory:
        return langText(111007, QStringLiteral("Lack of Memory."));
    case kSdkClientConnectError:
        return langText(111008, QStringLiteral("Connection Error."));
    case kSdkClientSendError:
        return langText(111009, QStringLiteral("Send Error."));
    case kSdkClientBadCredentials:
        return invalidLoginText();
    case kSdkClientSdkTooLow:
        return langText(111012, QStringLiteral("SDK Version too Low"));
    case kSdkClientNvrTooLow:
        return langText(111013, QStringLiteral("NVR Version too Low"));
    case kSdkClientKeyFileError:
        return langText(111017, QStringLiteral("Fail to create encrypt file."));
    default:
        break;
    }
    // Any code without its own case, including unknown ones, reads as "Initial Error."
    return langText(111011, QStringLiteral("Initial Error."));
}

QString NvrStatusQuery::cameraSummary(int cameras, int connected)
{
    return langText(111016, QStringLiteral("camera: %1 connected: %2")).arg(cameras).arg(connected);
}

QString NvrStatusQuery::invalidLoginText()
{
    return langText(111010, QStringLiteral("invalid usename or password"));
}

QString NvrStatusQuery::loginSuccessText(const QString& target)
{
    return langText(111015, QStringLiteral("[ %1 ] login success.")).arg(target);
}

QString NvrStatusQuery::inactiveText()
{
    return langText(32019, QStringLiteral("Inactive"));
}

void NvrStatusQuery::run(const NvrStatusTarget& target, const NvrStatusLogin& login,
                         NvrStatusLibraries& libraries, const NvrStatusEvents& events)
{
    const int handle = libraries.login(target.address.toUtf8(), target.sdkPort, login.user.toUtf8(),
                                       login.password.toUtf8());
    // Only a negative handle counts as a failed login; zero is used as a valid handle.
    if (handle < 0) {
        const int error = libraries.lastError();
        zvPrint(QStringLiteral("Zv_Nvr_Sdk_GetLastError()==%1").arg(error));
        // The not-accepted error switches to the client library, which reports its own status and
        // log lines.
        if (error == kZvNvrErrorNotAccepted) {
            runClient(target, login, libraries, events);
            return;
        }
        events.changeStatus(target.address,
                            error == kZvNvrErrorCredentials ? invalidLoginText() : connectionErrorText());
        events.logMessage(failedText(target.address));
        return;
    }
    Zv_Nvr_SystemInfo info{};
    // When system info cannot be read, the query ends before any uptime or cameras are reported.
    if (libraries.systemInfo(handle, info) != 0) {
        events.changeStatus(target.address, connectionErrorText());
        events.logMessage(failedText(target.address));
        return;
    }
    events.logMessage(NvrStatusQuery::loginSuccessText(target.address));
    // The uptime is reported before the cameras.
    events.changeUptime(target.address, textOf(info.upTime, sizeof info.upTime));
    QVector<Zv_Nvr_IpcEntry> entries;
    reportCameras(target.address, libraries.ipcList(handle, entries), entries, events);
}
