#pragma once

#include "ipc/CameraBatchRun.h"

#include <QByteArray>
#include <QString>

class MyHttpSdk;
class RebootQueue;

// The per-camera jobs of the upgrade page, over the camera library (or, where the settings ask for
// it, the cameras' HTTPS interface). Each runs on a worker thread and returns one result line.
namespace CameraJobs {

struct Credentials
{
    QString user;
    QByteArray password;
};

// Which library call a reset makes.
enum class ResetCall
{
    Reset,
    ResetKeepIp,
    ResetKeepUser,
    Restore
};

// The three numbers of the first "major.minor.patch" in a version text; false when there is none.
bool versionNumbers(const QString& text, int (&numbers)[3]);
// The call for a camera whose interface reports this version.
ResetCall chooseResetCall(const QString& interfaceVersion, bool keepIp, bool keepUser);
// "[" MAC "] [" address "] ".
QString linePrefix(const CameraTarget& camera);

struct UpgradeOptions
{
    bool restore = false;       // "Restore after upgrading": the camera drops its configuration
    bool checkParts = false;    // first pass of "Upgrade Twice": read the camera's update-part count
    MyHttpSdk* https = nullptr; // the HTTPS interface instead of the camera library
};

CameraJob upgrade(const Credentials& credentials, const UpgradeOptions& options);
CameraJob uploadConfiguration(const Credentials& credentials);
// Logs in and leaves the camera in the reboot queue (the result carries the ticket).
CameraJob reboot(const Credentials& credentials, RebootQueue& queue);
// https non-null: the HTTPS reset with the option bits; otherwise the library call chosen by the
// camera's interface version, followed by a paused reboot through the queue.
CameraJob reset(const Credentials& credentials, bool keepIp, bool keepUser, RebootQueue& queue,
                MyHttpSdk* https);

} // namespace CameraJobs
