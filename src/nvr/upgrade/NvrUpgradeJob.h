#pragma once

#include "nvr/upgrade/NvrRecoveryUpload.h"
#include "nvr/upgrade/UpgradeParam.h"

#include <QStringList>
#include <atomic>

struct NvrUpgradeOutcome
{
    int result = 34; // 0, 31, 32 or 34 as the recorder batches report them
    bool recovery = false;
    QStringList log; // steps worth telling, never a password
};

// One recorder's run of an upgrade batch, on a worker thread: log in with the page's login and upgrade
// (a recorder that does not take the login, error 12, gets the recovery upload; error 3 gives 32; other
// failures 34), or upload a configuration, set the cameras' addresses and reboot.
namespace NvrUpgradeJob {

NvrUpgradeOutcome run(const UpgradeParam& param, const NvrLogin& login, const NvrRecoveryContext& recovery,
                      const NvrUploadProgress& progress, const std::atomic_bool* cancel);

// The addresses go to the recorder unless the list is empty or begins with ".".
bool sendsCameraAddresses(const QString& addresses);

} // namespace NvrUpgradeJob
