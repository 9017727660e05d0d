/*
 * Builds the per-camera jobs that the batch runner executes. Each factory captures the credentials
 * and options, then returns a lambda that logs into one camera, makes a library or HTTPS call and
 * turns the outcome into a result line with a language-table message. Failed logins map to
 * messages chosen per operation through LoginTexts. Reboot and reset do not close their login
 * handle; they hand it to the reboot queue and report the queue's ticket. The camera's interface
 * version decides which library reset call a reset makes.
 */
#include "ipc/CameraJobs.h"

#include "base/Language.h"
#include "ipc/RebootQueue.h"
#include "sdk/CameraBackend.h"
#include "sdk/MyHttpSdk.h"
#include "sdk/ZvIpcSdk.h"
#include "sdk/ZvIpcSession.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace CameraJobs {

namespace {

// Builds one result line: messageId keeps the id, and the message is whatever langText returns for
// that id with the English text passed along.
CameraJobResult line(bool ok, int id, const char* text)
{
    CameraJobResult result;
    result.ok = ok;
    result.messageId = id;
    result.message = langText(id, QString::fromUtf8(text));
    return result;
}

// The messages of a failed login, per operation.
struct LoginTexts
{
    int unreachableId;
    const char* unreachable;
    int credentialsId;
    const char* credentials;
};

// Each operation has its own unreachable and wrong-credentials messages. The no-permission message
// is shared and is chosen inside login().
constexpr LoginTexts kUpgradeLogin{82012, "Fail to upgrade. Can not access to the device.", 82004,
                                   "Fail to upgrade. Username or password is incorrect."};
constexpr LoginTexts kRebootLogin{82013, "Fail to reboot. Can not access to the device.", 82006,
                                  "Fail to reboot. Username or password is incorrect."};
constexpr LoginTexts kResetLogin{82014, "Fail to reset. Can not access to the device.", 82009,
                                 "Fail to reset. Username or password is incorrect."};
constexpr LoginTexts kUploadLogin{90042, "Fail to upload. Can not access to the device.", 90043,
                                  "Fail to upload. Username or password is incorrect."};

// Logs in; on failure fills result with the operation's message and returns -1.
int login(const CameraTarget& camera, const Credentials& credentials, const LoginTexts& texts,
          CameraJobResult& failure)
{
    // The byte arrays are kept in locals because constData() points into them and must stay valid
    // for the whole login call.
    const QByteArray address = camera.address.toUtf8();
    const QByteArray user = credentials.user.toUtf8();
    const int handle = Zv_Ipc_Login(address.constData(), address.constData(), camera.port, user.constData(),
                                    credentials.password.constData(), 0);
    if (handle >= 0)
        return handle;
    // Only the unreachable and no-permission errors get their own messages. Every other error
    // code, including unknown ones, is reported as wrong credentials.
    switch (Zv_Sdk_GetLastError()) {
    case kZvErrorUnreachable:
        failure = line(false, texts.unreachableId, texts.unreachable);
        break;
    case kZvErrorNoPermission:
        failure = line(false, 63030, "Fail to login, no permission.");
        break;
    default:
        failure = line(false, texts.credentialsId, texts.credentials);
        break;
    }
    return -1;
}

CameraJobResult upgradeOverHttps(const CameraTarget& camera, const Credentials& credentials, bool restore,
                                 const MyHttpSdk& https, const CameraProgress& progress,
                                 const std::atomic_bool& cancel)
{
    const QString password = QString::fromUtf8(credentials.password);
    // The first prepare, with -1, is a probe that tells a wrong password apart from other
    // failures. The second prepare passes 0 when restore is set and 1 otherwise. The upload then
    // runs with progress and the cancel flag.
    const HttpSdkReply probe = https.prepareUpgrade(credentials.user, password, camera.address, -1);
    if (probe.wrongPassword())
        return line(false, 82004, "Fail to upgrade. Username or password is incorrect.");
    if (!probe.ok())
        return line(false, 82007, "Fail to upgrade.");
    if (!https.prepareUpgrade(credentials.user, password, camera.address, restore ? 0 : 1).ok())
        return line(false, 82007, "Fail to upgrade.");
    const HttpSdkReply upload =
        https.uploadUpgrade(credentials.user, password, camera.address, camera.file, progress, &cancel);
    // A failed upload while cancel is set is reported as cancelled rather than as a failure, so
    // stopping a batch does not show up as an upgrade error.
    if (!upload.ok())
        return cancel ? CameraJobText::cancelled() : line(false, 82007, "Fail to upgrade.");
    return line(true, 82001, "Upgrade successfully.");
}

} // namespace

// Uses the first run of three dot-separated digit groups anywhere in the text; for example,
// "V2.4.10 build 3" gives {2, 4, 10}. With no match, numbers is left untouched.
bool versionNumbers(const QString& text, int (&numbers)[3])
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = match.captured(i + 1).toInt(&ok);
        if (!ok)
            return false; // more digits than an int holds: not a version this program knows
    }
    return true;
}

ResetCall chooseResetCall(const QString& interfaceVersion, bool keepIp, bool keepUser)
{
    int numbers[3] = {};
    // The fields are compared against 2.4.1 one at a time, and the first field that differs
    // decides. For example, 2.4.0 is below, while 2.5.0, 3.0.0 and 2.4.1 itself count as at least.
    // A text that does not parse counts as below.
    const int minimum[3] = {2, 4, 1};
    bool atLeast = false;
    if (versionNumbers(interfaceVersion, numbers)) {
        atLeast = true;
        for (int i = 0; i < 3; ++i) {
            if (numbers[i] != minimum[i]) {
                atLeast = numbers[i] > minimum[i];
                break;
            }
        }
    }
    // Older cameras keep nothing: no model list of restore-capable older cameras is known.
    if (!atLeast)
        return ResetCall::Reset;
    // From 2.4.1 on, the two keep flags pick the call: both flags give Restore, one flag gives the
    // matching keep-only reset, and neither gives a plain Reset.
    if (keepIp && keepUser)
        return ResetCall::Restore;
    if (keepIp)
        return ResetCall::ResetKeepIp;
    if (keepUser)
        return ResetCall::ResetKeepUser;
    return ResetCall::Reset;
}

QString linePrefix(const CameraTarget& camera)
{
    // The trailing space lets a result message be appended directly after the prefix.
    return QStringLiteral("[%1] [%2] ").arg(camera.mac, camera.address);
}

CameraJob upgrade(const Credentials& credentials, const UpgradeOptions& options)
{
    // Credentials and options are copied into the lambda, so every worker thread reads its own
    // copy. options.https is a pointer, though, and the object it points to must outlive the
    // batch.
    return [credentials, options](const CameraTarget& camera, const CameraProgress& progress,
                                  const std::atomic_bool& cancel) {
        // An empty file means no firmware matched this camera, and this is reported before any
        // login is attempted.
        if (camera.file.isEmpty())
            return line(false, 990901, "No firmware file matches the camera's platform.");
        if (options.https)
            return upgradeOverHttps(camera, credentials, options.restore, *options.https, progress, cancel);
        CameraJobResult failure;
        const int handle = login(camera, credentials, kUpgradeLogin, failure);
        if (handle < 0)
            return failure;
        const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
        if (!session)
            return line(false, 82007, "Fail to upgrade.");
        bool needsSecondPass = true;
        // The part count is read only on the first pass of "Upgrade Twice". A camera that reports
        // one part or fewer needs no second pass; otherwise, and whenever the count is not read,
        // the default true stands.
        if (options.checkParts) {
            const int parts = session->systemInfo().updatePartCount;
            needsSecondPass = parts > 1;
        }
        // A device that takes whole images answers the kernel half from this upload, so a failed
        // upload is not followed by a second copy of the image.
        const int sent = session->upgrade(camera.file, !options.restore, progress, &cancel);
        CameraJobResult result = sent == kCameraCancelled ? CameraJobText::cancelled()
                                 : sent == kCameraOk      ? line(true, 82001, "Upgrade successfully.")
                                                          : line(false, 82007, "Fail to upgrade.");
        // The kernel step runs only after an upload that fully succeeded. Its failure turns the
        // result into a failure, while a cancelled or failed upload skips the step entirely.
        if (sent == kCameraOk && session->upgradeKernel(camera.file) != kCameraOk)
            result = line(false, 82007, "Fail to upgrade.");
        // needsSecondPass is attached to every result past the session check, whether the upload
        // succeeded, failed or was cancelled. Earlier returns keep the default of true.
        result.needsSecondPass = needsSecondPass;
        return result;
    };
}

CameraJob uploadConfiguration(const Credentials& credentials)
{
    // This job ignores progress and cancel: it makes a single library call, so it reports no
    // progress and cannot stop partway.
    return [credentials](const CameraTarget& camera, const CameraProgress&, const std::atomic_bool&) {
        CameraJobResult failure;
        const int handle = login(camera, credentials, kUploadLogin, failure);
        if (handle < 0)
            return failure;
        const QByteArray path = camera.file.toUtf8();
        // Only these three library codes get their own messages; any other nonzero code becomes a
        // generic upload failure.
        switch (Zv_Ipc_UploadConfigFile(handle, path.constData())) {
        case kCameraOk:
            return line(true, 90045, "Upload successfully.");
        case kCameraRefused:
            return line(false, 90086, "Unkown file format.");
        case kZvUploadWrongPassword:
            return line(false, 90055, "Incorrect password.");
        default:
            return line(false, 90085, "Upload failed.");
        }
    };
}

CameraJob reboot(const Credentials& credentials, RebootQueue& queue)
{
    // The queue is captured by reference, so it must outlive every job of the batch. The login
    // handle is not closed here; the queue takes it, and the ticket in the result lets the caller
    // find that reboot.
    return [credentials, &queue](const CameraTarget& camera, const CameraProgress&, const std::atomic_bool&) {
        CameraJobResult failure;
        const int handle = login(camera, credentials, kRebootLogin, failure);
        if (handle < 0)
            return failure;
        CameraJobResult queued = line(true, 990902, "Reboot queued.");
        queued.rebootTicket = queue.append(handle);
        return queued;
    };
}

CameraJob reset(const Credentials& credentials, bool keepIp, bool keepUser, RebootQueue& queue,
                MyHttpSdk* https)
{
    return [=, &queue](const CameraTarget& camera, const CameraProgress&, const std::atomic_bool&) {
        if (https) {
            // The option bits are 1 to keep the IP and 2 to keep the user. For example, keepIp
            // alone gives "1", both give "3" and neither gives "0".
            const QString options = QString::number(int(keepIp) + 2 * int(keepUser));
            const HttpSdkReply reply = https->resetOverHttps(
                credentials.user, QString::fromUtf8(credentials.password), camera.address, options);
            return reply.ok() ? line(true, 82010, "Reset successfully.")
                              : line(false, 82011, "Fail to reset.");
        }
        CameraJobResult failure;
        const int handle = login(camera, credentials, kResetLogin, failure);
        if (handle < 0)
            return failure;
        char version[kZvIpcVersionSize] = {};
        // If the version query fails, the text is set empty. versionNumbers rejects an empty text,
        // so chooseResetCall falls back to a plain Reset.
        if (Zv_Ipc_GetSdkVersion(handle, version) != 0)
            version[0] = '\0';
        int result = -1;
        switch (chooseResetCall(QString::fromUtf8(version), keepIp, keepUser)) {
        case ResetCall::Reset:
            result = Zv_Ipc_ResetSystem(handle);
            break;
        case ResetCall::ResetKeepIp:
            result = Zv_Ipc_ResetSystemOnlyKeepIp(handle);
            break;
        case ResetCall::ResetKeepUser:
            result = Zv_Ipc_ResetSystemOnlyKeepUser(handle);
            break;
        case ResetCall::Restore:
            result = Zv_Ipc_RestoreSystem(handle);
            break;
        }
        // Any nonzero library result counts as a failure, and in that case the handle is not put
        // in the reboot queue.
        if (result != 0)
            return line(false, 82011, "Fail to reset.");
        // The pause starts before the handle is queued, so no reboot slips in between.
        queue.pauseAfterReset();
        CameraJobResult done = line(true, 82010, "Reset successfully.");
        done.rebootTicket = queue.append(handle);
        return done;
    };
}

} // namespace CameraJobs
