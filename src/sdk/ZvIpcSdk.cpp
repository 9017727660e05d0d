/*
 * Implements the camera library's calls on top of a runtime that can be swapped. Init installs a
 * backend and a session table. Login opens a session through the backend and stores it under a
 * fresh handle. Every other call looks up its handle, runs one CameraSession method and copies the
 * result into the caller's fixed record. Each call takes its own shared snapshot of the runtime,
 * so a destroy or re-init while it runs does not free what it is using. The reason a login failed
 * is kept per thread for Zv_Sdk_GetLastError.
 */
#include "ZvIpcSdk.h"

#include "CameraBackend.h"
#include "HttpClient.h"
#include "OwnProtocolBackend.h"
#include "SdkRuntime.h"
#include "SessionTable.h"
#include "ZvIpcSession.h"

#include <QString>
#include <cstring>

namespace {

SdkRuntimeSlot g_runtime;
// Per thread, so logins on different threads do not overwrite each other's reason; in this file
// only Zv_Ipc_Login writes it.
thread_local int t_lastError = kZvErrorNone;

std::shared_ptr<SdkRuntime> runtime()
{
    return g_runtime.current();
}

QString textOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Runs an operation on the session of a handle; an unknown handle reaches no camera.
template <typename Operation> int withSession(int handle, Operation operation)
{
    // The shared pointer keeps the session alive for the whole operation, even if the table evicts
    // the handle meanwhile.
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    return session ? operation(*session) : kCameraFailed;
}

int lastErrorOf(CameraLoginError error)
{
    // Unsupported, and any value outside the listed cases, falls out of the switch and is reported
    // as an unsupported device.
    switch (error) {
    case CameraLoginError::None:
        return kZvErrorNone;
    case CameraLoginError::Unreachable:
        return kZvErrorUnreachable;
    case CameraLoginError::NoPermission:
        return kZvErrorNoPermission;
    case CameraLoginError::BadCredentials:
        return kZvErrorCredentials;
    case CameraLoginError::Unsupported:
        break;
    }
    return kZvErrorUnsupportedDevice;
}

void toRecord(const CameraVideoStream& stream, Zv_Ipc_VideoConfig& config)
{
    // Cleared first, so any member or padding byte not set below is zero.
    config = Zv_Ipc_VideoConfig{};
    config.enabled = stream.enabled ? 1 : 0;
    copySdkText(config.codec, sizeof(config.codec), stream.codec);
    config.width = stream.width;
    config.height = stream.height;
    config.frameRate = stream.frameRate;
    config.bitrate = stream.bitrate;
    config.gop = stream.gop;
    config.rateMode = stream.rateMode;
    config.quality = stream.quality;
    config.profile = stream.profile;
    config.smartStream = stream.smartStream ? 1 : 0;
    config.smartLevel = stream.smartLevel;
}

CameraVideoStream fromRecord(int streamIndex, const Zv_Ipc_VideoConfig& config)
{
    CameraVideoStream stream;
    // The stream index comes from the call's argument; the record has no member for it.
    stream.stream = streamIndex;
    stream.enabled = config.enabled != 0;
    // strnlen bounds the read to the 16-byte array, so a codec that fills it without a terminator
    // is read as all 16 bytes.
    stream.codec = QString::fromUtf8(config.codec, int(strnlen(config.codec, sizeof(config.codec))));
    stream.width = config.width;
    stream.height = config.height;
    stream.frameRate = config.frameRate;
    stream.bitrate = config.bitrate;
    stream.gop = config.gop;
    stream.rateMode = config.rateMode;
    stream.quality = config.quality;
    stream.profile = config.profile;
    stream.smartStream = config.smartStream != 0;
    stream.smartLevel = config.smartLevel;
    return stream;
}

} // namespace

// Null when the library is not set up or the handle is unknown or evicted; the live-play and
// settings calls look up handles through this too.
std::shared_ptr<CameraSession> zvIpcSession(int handle)
{
    const std::shared_ptr<SdkRuntime> current = runtime();
    return current ? current->sessions.find(handle) : nullptr;
}

void ZvIpcSdkSetup::init(std::unique_ptr<CameraBackend> backend, int sessionCapacity)
{
    // Replaces any runtime already installed. Old handles then find nothing, because the new table
    // starts empty and handles are never reused.
    g_runtime.install(std::move(backend), sessionCapacity);
}

int ZvIpcSdkSetup::sessionCount()
{
    const std::shared_ptr<SdkRuntime> current = runtime();
    return current ? current->sessions.size() : 0;
}

int Zv_Sdk_Init()
{
    // A second init keeps the existing runtime and its sessions.
    if (!runtime())
        ZvIpcSdkSetup::init(std::make_unique<OwnProtocolBackend>(HttpClient::shared()),
                            ZvIpcSdkSetup::kDefaultSessionCapacity);
    return 0;
}

int Zv_Sdk_Destroy()
{
    // Calls already running keep their snapshot; later calls see no runtime and fail.
    g_runtime.clear();
    return 0;
}

int Zv_Sdk_GetLastError()
{
    return t_lastError;
}

int Zv_Ipc_Login(const char* address, const char* /*address2*/, int port, const char* user,
                 const char* password, int /*reserved*/)
{
    const std::shared_ptr<SdkRuntime> current = runtime();
    if (!current) {
        t_lastError = kZvErrorNotInitialised;
        return -1;
    }
    CameraEndpoint endpoint;
    endpoint.address = textOf(address);
    endpoint.port = port;
    CameraLoginError error = CameraLoginError::None;
    std::shared_ptr<CameraSession> session =
        current->backend->open(endpoint, textOf(user), textOf(password), error);
    // Set on success as well, so a login whose backend reports no error resets the thread's value
    // to kZvErrorNone.
    t_lastError = lastErrorOf(error);
    if (!session)
        return -1;
    // When the handles are used up, the session is dropped here and -1 is returned.
    const int handle = current->sessions.add(std::move(session));
    if (handle < 0)
        t_lastError = kZvErrorHandlesExhausted;
    return handle;
}

int Zv_Ipc_RebootSystem(int handle)
{
    return withSession(handle, [](CameraSession& s) { return s.reboot(); });
}

int Zv_Ipc_ResetSystem(int handle)
{
    // The reset calls differ only in the two flags: the keep-IP variant sets the first, the
    // keep-user variant sets the second, and RestoreSystem sets both.
    return withSession(handle, [](CameraSession& s) { return s.reset(false, false); });
}

int Zv_Ipc_ResetSystemOnlyKeepIp(int handle)
{
    return withSession(handle, [](CameraSession& s) { return s.reset(true, false); });
}

int Zv_Ipc_ResetSystemOnlyKeepUser(int handle)
{
    return withSession(handle, [](CameraSession& s) { return s.reset(false, true); });
}

int Zv_Ipc_RestoreSystem(int handle)
{
    return withSession(handle, [](CameraSession& s) { return s.reset(true, true); });
}

int Zv_Ipc_GetSdkVersion(int handle, char* version)
{
    // A null buffer fails before the handle is looked up.
    if (!version)
        return kCameraFailed;
    return withSession(handle, [version](CameraSession& s) {
        // The interface version is cut to kZvIpcVersionSize (32) bytes, terminator included.
        copySdkText(version, kZvIpcVersionSize, s.systemInfo().interfaceVersion);
        return 0;
    });
}

int Zv_Ipc_GetSystemInfo(int handle, Zv_Ipc_SystemInfo* info)
{
    if (!info)
        return kCameraFailed;
    return withSession(handle, [info](CameraSession& s) {
        const CameraSystemInfo system = s.systemInfo();
        *info = Zv_Ipc_SystemInfo{};
        // Each text is cut to its member's size; the record was zeroed just above, so every byte
        // not copied stays 0.
        copySdkText(info->model, sizeof(info->model), system.model);
        copySdkText(info->firmware, sizeof(info->firmware), system.firmware);
        copySdkText(info->interfaceVersion, sizeof(info->interfaceVersion), system.interfaceVersion);
        copySdkText(info->serial, sizeof(info->serial), system.serial);
        copySdkText(info->name, sizeof(info->name), system.name);
        info->updatePartCnt = system.updatePartCount;
        return 0;
    });
}

int Zv_Ipc_UpdateFirmware(int handle, const char* filePath, unsigned char keepConfig, int /*reserved*/)
{
    return withSession(handle, [&](CameraSession& s) {
        // keepConfig counts as true for any non-zero byte; the two trailing arguments are passed
        // as null.
        return s.upgrade(textOf(filePath), keepConfig != 0, nullptr, nullptr);
    });
}

int Zv_Ipc_UpdateKernal(int handle, const char* filePath)
{
    return withSession(handle, [&](CameraSession& s) { return s.upgradeKernel(textOf(filePath)); });
}

int Zv_Ipc_UploadConfigFile(int handle, const char* filePath)
{
    return withSession(handle, [&](CameraSession& s) { return s.uploadConfiguration(textOf(filePath)); });
}

int Zv_Ipc_DownloadLog(int handle, const char* localPath)
{
    // Log and configuration downloads pass file type 0 and an empty remote path; only
    // DownloadCustom passes its own.
    return withSession(
        handle, [&](CameraSession& s) { return s.download(CameraFileKind::Log, 0, {}, textOf(localPath)); });
}

int Zv_Ipc_DownloadCfg(int handle, const char* localPath)
{
    return withSession(handle, [&](CameraSession& s) {
        return s.download(CameraFileKind::Configuration, 0, {}, textOf(localPath));
    });
}

int Zv_Ipc_DownloadCustom(int handle, int fileType, const char* remotePath, const char* localPath)
{
    return withSession(handle, [&](CameraSession& s) {
        return s.download(CameraFileKind::Custom, fileType, textOf(remotePath), textOf(localPath));
    });
}

int Zv_Ipc_IsDHCPEnable(int handle)
{
    bool enabled = false;
    const int result = withSession(handle, [&](CameraSession& s) { return s.dhcp(enabled); });
    // Returns 1 only when the read succeeded and DHCP is on, so a failed read looks the same as
    // DHCP being off.
    return result == 0 && enabled ? 1 : 0;
}

int Zv_Ipc_SetDHCPEnable(int handle, int enable)
{
    return withSession(handle, [&](CameraSession& s) { return s.setDhcp(enable != 0); });
}

int Zv_Ipc_GetVideoConfig(int handle, int stream, Zv_Ipc_VideoConfig* config)
{
    if (!config)
        return kCameraFailed;
    return withSession(handle, [&](CameraSession& s) {
        CameraVideoStream video;
        const int result = s.videoStream(stream, video);
        // On failure the caller's record is left as it was.
        if (result == 0)
            toRecord(video, *config);
        return result;
    });
}

int Zv_Ipc_SetVideoConfig(int handle, int stream, const Zv_Ipc_VideoConfig* config)
{
    if (!config)
        return kCameraFailed;
    // The stream index is taken from the argument, not from the record.
    return withSession(handle,
                       [&](CameraSession& s) { return s.setVideoStream(fromRecord(stream, *config)); });
}

// Old firmware keeps the same settings; the protocol revision of the device, not the call, differs.
int Zv_Ipc_GetVideoConfig_ForOldVer(int handle, int stream, Zv_Ipc_VideoConfig* config)
{
    return Zv_Ipc_GetVideoConfig(handle, stream, config);
}

int Zv_Ipc_SetVideoConfig_ForOldVer(int handle, int stream, const Zv_Ipc_VideoConfig* config)
{
    return Zv_Ipc_SetVideoConfig(handle, stream, config);
}

int Zv_Ipc_PasswordChallenge(int handle, const char* user, char* challenge, quint64* keyId)
{
    if (!challenge || !keyId)
        return kCameraFailed;
    return withSession(handle, [&](CameraSession& s) {
        QByteArray text;
        // keyId is filled by the session. The challenge is copied even when the result is a
        // failure, its bytes read as Latin-1 and cut to kZvIpcChallengeSize.
        const int result = s.passwordChallenge(textOf(user), text, *keyId);
        copySdkText(challenge, kZvIpcChallengeSize, QString::fromLatin1(text));
        return result;
    });
}

int Zv_Ipc_NewModifyPassword(int handle, const char* user, const char* protectedPassword, quint64 keyId)
{
    return withSession(handle, [&](CameraSession& s) {
        // A null protected password is sent as an empty one.
        return s.changePassword(textOf(user), QByteArray(protectedPassword ? protectedPassword : ""), keyId);
    });
}

int Zv_Ipc_ModifyPassword(int handle, const char* user, const char* newPassword)
{
    // Both names are converted from UTF-8; a null pointer becomes an empty string.
    return withSession(
        handle, [&](CameraSession& s) { return s.changePasswordPlain(textOf(user), textOf(newPassword)); });
}

int Zv_Ipc_GetSQA(int handle, Zv_Ipc_UserSQAInfo* info)
{
    if (!info)
        return kCameraFailed;
    return withSession(handle, [&](CameraSession& s) {
        QList<CameraSecurityQuestion> questions;
        // At most three questions fit the record; further ones are dropped.
        const int result = s.securityQuestions(questions);
        *info = Zv_Ipc_UserSQAInfo{};
        // The count and the items are filled even when the result reports a failure, from whatever
        // list the session returned.
        info->count = int(qMin(3, questions.size()));
        for (int i = 0; i < info->count; ++i) {
            info->items[i].type = questions.at(i).type;
            // Each question is cut to 128 bytes, terminator included.
            copySdkText(info->items[i].question, sizeof(info->items[i].question), questions.at(i).question);
        }
        return result;
    });
}
