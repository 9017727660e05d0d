/*
 * Runs one recorder's part of a batch through the recorder library. It logs in, then either
 * uploads a configuration file, optionally sends the camera address block and reboots, or upgrades
 * firmware while the library's thread progress sink points at the caller's callback. A firmware
 * login refused as not accepted switches to the recovery upload. Login and upgrade results are
 * folded by zvNvrFoldRun, the configuration path returns 0 or 31 itself, and each failing step
 * goes to the outcome's log.
 */
#include "nvr/upgrade/NvrUpgradeJob.h"

#include "sdk/ZvNvrSdk.h"
#include "sdk/ZvNvrSdkFiles.h"

#include <QFile>
#include <cstring>

namespace {

// A failed step after a successful login; the texts show 31 as a plain failure.
constexpr int kOperationFailed = 31;

// Clears the thread's progress sink however the upgrade ends.
class ThreadProgress
{
public:
    explicit ThreadProgress(const NvrUploadProgress& progress)
    {
        ZvNvrSdkSetup::setThreadUploadProgress(progress);
    }
    // The empty function is set on destruction, so later library calls on this thread do not
    // report into this callback.
    ~ThreadProgress() { ZvNvrSdkSetup::setThreadUploadProgress({}); }
    ThreadProgress(const ThreadProgress&) = delete;
    ThreadProgress& operator=(const ThreadProgress&) = delete;
};

int uploadConfiguration(int handle, const UpgradeParam& param, QStringList& log)
{
    if (Zv_Nvr_Sdk_UploadConfigFile(handle, QFile::encodeName(param.filePath).constData()) != 0) {
        log << QStringLiteral("upload config file error");
        return kOperationFailed;
    }
    if (NvrUpgradeJob::sendsCameraAddresses(param.cameraAddresses)) {
        // Zero-initialized, so the bytes after the copied text and all other fields start at zero.
        Zv_Nvr_IpcIpBatch block{};
        const QByteArray addresses = param.cameraAddresses.toUtf8();
        // Using >= keeps at least one zero byte after the text, so an N-byte field takes at most
        // N-1 bytes and stays null-terminated.
        if (addresses.size() >= int(sizeof block.addresses)) {
            log << QStringLiteral("camera address list too long");
            return kOperationFailed;
        }
        std::memcpy(block.addresses, addresses.constData(), static_cast<std::size_t>(addresses.size()));
        block.firstChannel = param.cameraFirstChannel;
        block.port = param.cameraPort;
        if (Zv_Nvr_Sdk_SetIpcIpBatch(handle, &block) != 0) {
            log << QStringLiteral("set ipc ip batch error");
            return kOperationFailed;
        }
    }
    // The reboot is reached only after the file and, when sent, the address block were accepted.
    if (Zv_Nvr_Sdk_RebootSystem(handle) != 0) {
        log << QStringLiteral("reboot error");
        return kOperationFailed;
    }
    return 0;
}

} // namespace

bool NvrUpgradeJob::sendsCameraAddresses(const QString& addresses)
{
    // An empty list or one starting with "." sends nothing; a list starting with a digit is sent.
    return !addresses.isEmpty() && !addresses.startsWith(QLatin1Char('.'));
}

NvrUpgradeOutcome NvrUpgradeJob::run(const UpgradeParam& param, const NvrLogin& login,
                                     const NvrRecoveryContext& recovery, const NvrUploadProgress& progress,
                                     const std::atomic_bool* cancel)
{
    NvrUpgradeOutcome outcome;
    const QByteArray address = param.address.toLatin1();
    const int handle = Zv_Nvr_Sdk_Login(address.constData(), address.constData(), param.port,
                                        login.user.toUtf8().constData(), login.password.toUtf8().constData());
    if (handle < 0) {
        const int error = Zv_Nvr_Sdk_GetLastError();
        outcome.log << QStringLiteral("login %1 failed, error %2").arg(param.address).arg(error);
        // Only a firmware operation falls back; a configuration upload with the same error is
        // folded like any other failure.
        if (error == kZvNvrErrorNotAccepted && param.operation == UpgradeParam::Firmware) {
            outcome.recovery = true;
            outcome.result = NvrRecoveryUpload::run(param, login, recovery, progress, cancel, outcome.log);
            return outcome;
        }
        // zvNvrFoldRun turns the failed handle and the login error into the batch code.
        outcome.result = zvNvrFoldRun(handle, error, 0);
        return outcome;
    }
    if (param.operation == UpgradeParam::ConfigurationUpload) {
        outcome.result = uploadConfiguration(handle, param, outcome.log);
        return outcome;
    }
    // Held until run returns, so the sink covers only the upgrade call.
    const ThreadProgress sink(progress);
    const int upgraded = Zv_Nvr_Sdk_Upgrade(handle, QFile::encodeName(param.filePath).constData(),
                                            param.restoreAfterUpgrade ? 1 : 0);
    outcome.result = zvNvrFoldRun(handle, kZvNvrErrorNone, upgraded);
    return outcome;
}
