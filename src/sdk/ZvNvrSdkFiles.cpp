/*
 * Implements the recorder library's file calls: each looks its handle up through zvNvrSession and
 * hands the session a path decoded with QFile::decodeName, or the camera address list.
 */
#include "ZvNvrSdkFiles.h"

#include "CameraBackend.h"
#include "ZvNvrSession.h"

#include <QFile>
#include <cstring>

namespace {

// Each worker thread reports the upload it runs.
thread_local std::function<void(qint64, qint64)> t_progress;

template <typename Operation> int withSession(int handle, Operation operation)
{
    const std::shared_ptr<CameraSession> session = zvNvrSession(handle);
    return session ? operation(*session) : kCameraFailed;
}

} // namespace

void ZvNvrSdkSetup::setThreadUploadProgress(std::function<void(qint64, qint64)> progress)
{
    // t_progress is thread-local, so only upgrades on the calling thread see this callback, and it
    // stays set for later upgrades there until replaced.
    t_progress = std::move(progress);
}

int Zv_Nvr_Sdk_Upgrade(int handle, const char* firmwarePath, int option)
{
    if (!firmwarePath)
        return kCameraFailed;
    return withSession(handle, [&](CameraSession& s) {
        return s.upgrade(QFile::decodeName(firmwarePath), option == 0, t_progress, nullptr);
    });
}

int Zv_Nvr_Sdk_UploadConfigFile(int handle, const char* filePath)
{
    if (!filePath)
        return kCameraFailed;
    return withSession(handle,
                       [&](CameraSession& s) { return s.uploadConfiguration(QFile::decodeName(filePath)); });
}

int Zv_Nvr_Sdk_SetIpcIpBatch(int handle, const Zv_Nvr_IpcIpBatch* block)
{
    if (!block)
        return kCameraFailed;
    const std::size_t length = strnlen(block->addresses, sizeof block->addresses);
    // A length equal to the array size means no terminator within the 4096 bytes, so the block is
    // refused before the session is looked up.
    if (length == sizeof block->addresses)
        return kCameraFailed; // not terminated: what was meant is unknown
    const QString addresses = QString::fromUtf8(block->addresses, static_cast<int>(length));
    return withSession(handle, [&](CameraSession& s) {
        return s.setCameraAddresses(addresses, block->firstChannel, block->port);
    });
}
