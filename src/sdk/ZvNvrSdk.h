#pragma once

#include <memory>

class CameraBackend;

// The recorder library: login handles and operations on them, with the calls, argument orders and
// result codes its callers rely on. Texts are copied into fixed buffers first; a text that does not fit
// is refused, never cut. Every operation but the login takes the handle first and returns 0 on success.
// There is no logout; handles are never given twice and old ones expire.

constexpr int kZvNvrIpSize = 32;
constexpr int kZvNvrUserSize = 256;
constexpr int kZvNvrPasswordSize = 256;

// Zv_Nvr_Sdk_GetLastError after a failed login (per calling thread).
enum ZvNvrLastError
{
    kZvNvrErrorNone = 0,
    kZvNvrErrorFailed = 1,       // no answer, or an answer this library does not understand
    kZvNvrErrorTextTooLong = 2,  // an address, user name or password longer than its buffer
    kZvNvrErrorCredentials = 3,  // wrong user name or password
    kZvNvrErrorNoPermission = 7, // the user may not log in here
    kZvNvrErrorNotAccepted = 12, // the recorder does not take logins of this library
    kZvNvrErrorNotInitialised = 10,
    kZvNvrErrorHandlesExhausted = 11
};

struct Zv_Nvr_SystemInfo
{
    char model[32];
    char firmware[32];
    char interfaceVersion[32];
    char serial[64];
    char name[128];
    char upTime[64]; // how long the recorder has been running, as it words it
};

int Zv_Nvr_Sdk_Init();
int Zv_Nvr_Sdk_Login(const char* address, const char* address2, int port, const char* user,
                     const char* password);
int Zv_Nvr_Sdk_GetLastError();
int Zv_Nvr_Sdk_RebootSystem(int handle);
// resetNetwork, resetUsers: 1 also resets the network settings or the users; the caller reboots afterwards.
int Zv_Nvr_Sdk_ResetSystem(int handle, int resetNetwork, int resetUsers);
int Zv_Nvr_Sdk_GetSystemInfo(int handle, Zv_Nvr_SystemInfo* info);

// The result code of one login-and-operate run as the recorder batches report it.
enum ZvNvrRunResult
{
    kZvNvrRunSuccess = 0,
    kZvNvrRunOperationFailed = 31,
    kZvNvrRunLoginRefused = 32,
    kZvNvrRunOtherFailure = 34
};
// handle: what the login returned; lastError: Zv_Nvr_Sdk_GetLastError right after it; operationResult:
// what the operation returned (ignored when the login failed).
int zvNvrFoldRun(int handle, int lastError, int operationResult);

// Set-up beyond the maker's calls: which backend serves the logins and how many sessions are kept.
namespace ZvNvrSdkSetup {
constexpr int kDefaultSessionCapacity = 256;
void init(std::unique_ptr<CameraBackend> backend, int sessionCapacity);
void destroy();
} // namespace ZvNvrSdkSetup
