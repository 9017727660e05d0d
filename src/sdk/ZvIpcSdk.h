#pragma once

#include <QtGlobal>
#include <memory>

class CameraBackend;

// The camera library: login handles and operations on them, with the calls, argument orders and
// result codes its callers rely on. Every operation but the login takes the handle first and returns
// 0 on success. There is no logout; handles are never given twice and old ones expire.

constexpr int kZvIpcVersionSize = 32;     // the text buffer of Zv_Ipc_GetSdkVersion
constexpr int kZvIpcChallengeSize = 1024; // the challenge buffer of Zv_Ipc_PasswordChallenge

// Zv_Sdk_GetLastError after a failed login.
enum ZvIpcLastError
{
    kZvErrorNone = 0,
    kZvErrorCredentials = 1,
    kZvErrorUnreachable = 5,
    kZvErrorNoPermission = 7,
    kZvErrorUnsupportedDevice = 9,
    kZvErrorNotInitialised = 10,
    kZvErrorHandlesExhausted = 11
};

struct Zv_Ipc_VideoConfig
{
    int enabled;
    char codec[16];
    int width;
    int height;
    int frameRate;
    int bitrate;
    int gop;
    int rateMode;
    int quality;
    int profile;
    int smartStream;
    int smartLevel;
};

struct Zv_Ipc_SQAItem
{
    int type;
    char question[128];
};

struct Zv_Ipc_UserSQAInfo
{
    int count;
    Zv_Ipc_SQAItem items[3];
};

struct Zv_Ipc_SystemInfo
{
    char model[32];
    char firmware[32];
    char interfaceVersion[32];
    char serial[64];
    char name[128];
    int updatePartCnt;
};

int Zv_Sdk_Init();
int Zv_Sdk_Destroy();
// The last login error of the calling thread.
int Zv_Sdk_GetLastError();

int Zv_Ipc_Login(const char* address, const char* address2, int port, const char* user, const char* password,
                 int reserved);

int Zv_Ipc_RebootSystem(int handle);
int Zv_Ipc_ResetSystem(int handle);
int Zv_Ipc_ResetSystemOnlyKeepIp(int handle);
int Zv_Ipc_ResetSystemOnlyKeepUser(int handle);
int Zv_Ipc_RestoreSystem(int handle);

int Zv_Ipc_GetSdkVersion(int handle, char* version);
int Zv_Ipc_GetSystemInfo(int handle, Zv_Ipc_SystemInfo* info);

int Zv_Ipc_UpdateFirmware(int handle, const char* filePath, unsigned char keepConfig, int reserved);
int Zv_Ipc_UpdateKernal(int handle, const char* filePath);
// Besides 0 and the failure codes: kZvUploadWrongPassword when the camera cannot open the file with its
// password (the file was exported from a camera with another password).
constexpr int kZvUploadWrongPassword = 21;
int Zv_Ipc_UploadConfigFile(int handle, const char* filePath);
int Zv_Ipc_DownloadLog(int handle, const char* localPath);
int Zv_Ipc_DownloadCfg(int handle, const char* localPath);
int Zv_Ipc_DownloadCustom(int handle, int fileType, const char* remotePath, const char* localPath);

int Zv_Ipc_IsDHCPEnable(int handle);
int Zv_Ipc_SetDHCPEnable(int handle, int enable);

int Zv_Ipc_GetVideoConfig(int handle, int stream, Zv_Ipc_VideoConfig* config);
int Zv_Ipc_SetVideoConfig(int handle, int stream, const Zv_Ipc_VideoConfig* config);
int Zv_Ipc_GetVideoConfig_ForOldVer(int handle, int stream, Zv_Ipc_VideoConfig* config);
int Zv_Ipc_SetVideoConfig_ForOldVer(int handle, int stream, const Zv_Ipc_VideoConfig* config);

int Zv_Ipc_PasswordChallenge(int handle, const char* user, char* challenge, quint64* keyId);
// 0 done; 1..7 the device's password rules refused it; other values failed.
int Zv_Ipc_NewModifyPassword(int handle, const char* user, const char* protectedPassword, quint64 keyId);
int Zv_Ipc_ModifyPassword(int handle, const char* user, const char* newPassword);
int Zv_Ipc_GetSQA(int handle, Zv_Ipc_UserSQAInfo* info);

// Set-up beyond the maker's calls: which backend serves the logins and how many sessions are kept.
// Used by Zv_Sdk_Init with our own protocol; tests hand in their own backend.
namespace ZvIpcSdkSetup {
constexpr int kDefaultSessionCapacity = 1024;
void init(std::unique_ptr<CameraBackend> backend, int sessionCapacity);
int sessionCount();
} // namespace ZvIpcSdkSetup
