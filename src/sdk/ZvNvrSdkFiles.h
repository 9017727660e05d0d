#pragma once

#include <QtGlobal>
#include <functional>

// The recorder library's file calls: firmware upgrade, configuration upload and the addresses of the
// cameras behind a recorder. Handles come from Zv_Nvr_Sdk_Login; 0 is success.

// The address list and the two numbers of Zv_Nvr_Sdk_SetIpcIpBatch.
struct Zv_Nvr_IpcIpBatch
{
    char addresses[4096]; // ';'-separated IPv4 addresses, zero-terminated
    int firstChannel;     // the channel the first address goes to (from 1)
    int port;             // the port the recorder reaches the cameras on
};

// option: 1 restores the recorder's factory settings with the new firmware, 0 keeps them.
int Zv_Nvr_Sdk_Upgrade(int handle, const char* firmwarePath, int option);
int Zv_Nvr_Sdk_UploadConfigFile(int handle, const char* filePath);
int Zv_Nvr_Sdk_SetIpcIpBatch(int handle, const Zv_Nvr_IpcIpBatch* block);

namespace ZvNvrSdkSetup {
// Bytes sent of the file an upgrade on this thread uploads; cleared with an empty function.
void setThreadUploadProgress(std::function<void(qint64 sent, qint64 total)> progress);
} // namespace ZvNvrSdkSetup
