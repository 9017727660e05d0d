#include "SdkClient.h"

#include "CameraBackend.h"
#include "HttpClient.h"
#include "OwnProtocolBackend.h"
#include "SdkRuntime.h"
#include "ZvNvrSession.h"
#include "base/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstring>
#include <mutex>

namespace {

constexpr int kKeyBytes = 32;

struct ClientState
{
    std::mutex mutex;
    QString keyFileRoot;
    QHash<long, std::shared_ptr<CameraSession>> sessions;
    long nextHandle = 1;
    std::unique_ptr<CameraBackend> backend;
};

ClientState& state()
{
    static ClientState instance;
    return instance;
}

bool fits(const char* text, std::size_t size)
{
    return text && strnlen(text, size) < size;
}

// The key that makes this computer the same client on every run: made once, readable by its owner only.
bool ensureKeyFile(const QString& root)
{
    if (root.isEmpty() || !QDir().mkpath(root))
        return false;
    const QString path = root + QLatin1Char('/') + QLatin1String(kSdkClientKeyFileName);
    QFile existing(path);
    if (existing.exists())
        return existing.size() == kKeyBytes;
    quint32 words[kKeyBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    if (!WholeFile::write(path, QByteArray(reinterpret_cast<const char*>(words), kKeyBytes)))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int errorOf(CameraLoginError error)
{
    switch (error) {
    case CameraLoginError::None:
        return kSdkClientOk;
    case CameraLoginError::BadCredentials:
    case CameraLoginError::NoPermission:
        return kSdkClientBadCredentials;
    case CameraLoginError::Unsupported:
        return kSdkClientNvrTooLow;
    case CameraLoginError::Unreachable:
        break;
    }
    return kSdkClientConnectError;
}

std::shared_ptr<CameraSession> sessionOf(long handle)
{
    ClientState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.sessions.value(handle);
}

QJsonObject statusOf(CameraSession& session)
{
    QJsonObject status;
    session.settings(CameraSettingsGroup::RecorderStatus, 0, status);
    return status;
}

} // namespace

void sdk_set_key_file_root(const char* path)
{
    ClientState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.keyFileRoot = path ? QString::fromUtf8(path) : QString();
}

long sdk_init(const char* protocol, const char* address, int port, const char* user, const char* password,
              int* error)
{
    int ignored = 0;
    int& code = error ? *error : ignored;
    if (!protocol || qstrcmp(protocol, "tcp") != 0 || !fits(address, kZvNvrIpSize) ||
        !fits(user, kZvNvrUserSize) || !fits(password, kZvNvrPasswordSize) || port <= 0 || port > 65535) {
        code = kSdkClientInitError;
        return 0;
    }
    ClientState& s = state();
    QString root;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        root = s.keyFileRoot;
        if (s.sessions.size() >= kSdkClientMaxHandles) {
            code = kSdkClientNoMemory;
            return 0;
        }
        if (!s.backend)
            s.backend = std::make_unique<OwnProtocolBackend>(HttpClient::shared());
    }
    if (!ensureKeyFile(root)) {
        code = kSdkClientKeyFileError;
        return 0;
    }
    CameraLoginError loginError = CameraLoginError::None;
    std::shared_ptr<CameraSession> session =
        s.backend->open(CameraEndpoint{QString::fromUtf8(address), port, 0}, QString::fromUtf8(user),
                        QString::fromUtf8(password), loginError);
    if (!session) {
        code = loginError == CameraLoginError::None ? kSdkClientConnectError : errorOf(loginError);
        return 0;
    }
    // The recorder may still refuse this client (too old on one side, or out of resources).
    const int refusal = statusOf(*session).value(QLatin1String("clientCode")).toInt();
    if (refusal > kSdkClientOk && refusal <= kSdkClientKeyFileError) {
        code = refusal;
        return 0;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.sessions.size() >= kSdkClientMaxHandles) {
        code = kSdkClientNoMemory;
        return 0;
    }
    const long handle = s.nextHandle++;
    s.sessions.insert(handle, std::move(session));
    code = kSdkClientOk;
    return handle;
}

int sdk_get_ipclist(long handle, Zv_Nvr_IpcEntry* list, int* count)
{
    const std::shared_ptr<CameraSession> session = sessionOf(handle);
    return session ? zvNvrReadIpcList(*session, list, count) : kCameraFailed;
}

int sdk_get_sysinfo(long handle, sdk_sysinfo* info)
{
    const std::shared_ptr<CameraSession> session = sessionOf(handle);
    if (!session || !info)
        return kCameraFailed;
    *info = sdk_sysinfo{};
    const CameraSystemInfo read = session->systemInfo();
    copySdkText(info->uptime, sizeof info->uptime,
                statusOf(*session).value(QLatin1String("uptime")).toString());
    copySdkText(info->model, sizeof info->model, read.model);
    copySdkText(info->firmware, sizeof info->firmware, read.firmware);
    copySdkText(info->serial, sizeof info->serial, read.serial);
    copySdkText(info->name, sizeof info->name, read.name);
    return kCameraOk;
}

void sdk_deinit(long handle)
{
    ClientState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sessions.remove(handle);
}
