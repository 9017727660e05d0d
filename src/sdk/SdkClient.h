#pragma once

#include "ZvNvrSdkRecorder.h"

// The second recorder client library: it reaches recorders that refuse the recorder library's login,
// on the recorder's client port. sdk_init hands out a handle (0 on failure, with the reason in *error);
// the other calls take it and return 0 when done. The key file root must be set before the first init.

enum SdkClientError
{
    kSdkClientOk = 0,
    kSdkClientNoMemory = 1,
    kSdkClientConnectError = 2,
    kSdkClientSendError = 3,
    kSdkClientBadCredentials = 4,
    kSdkClientInitError = 5,
    kSdkClientSdkTooLow = 6,
    kSdkClientNvrTooLow = 7,
    kSdkClientKeyFileError = 8
};

struct sdk_sysinfo
{
    char uptime[64];
    char model[64];
    char firmware[64];
    char serial[64];
    char name[232];
};
static_assert(sizeof(sdk_sysinfo) == 488, "the client library's system record is 488 bytes");

// The most handles open at once; a further init fails with kSdkClientNoMemory.
constexpr int kSdkClientMaxHandles = 256;
// The file, under the key file root, that holds this computer's client key.
constexpr const char* kSdkClientKeyFileName = "client.key";

void sdk_set_key_file_root(const char* path);
long sdk_init(const char* protocol, const char* address, int port, const char* user, const char* password,
              int* error);
int sdk_get_ipclist(long handle, Zv_Nvr_IpcEntry* list, int* count);
int sdk_get_sysinfo(long handle, sdk_sysinfo* info);
void sdk_deinit(long handle);
