/*
 * Writes stream changes to one logged-in camera in two passes. prepare reads the camera's
 * interface version, model and stream capabilities, fetches the current record of each stream the
 * changes name and lays each change over it; commit then writes the prepared records in order. run
 * chains login, prepare and commit and turns the outcome into one result. The Calls table supplies
 * both the new and the old record functions, and the interface version picks one pair for both
 * passes. Every read finishes before the first write, so a failed read leaves the camera
 * untouched.
 */
#include "IpcVideoWrite.h"

#include "InterfaceVersion.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSession.h"

#include <QJsonObject>

namespace IpcVideoWrite {

// Catalogue numbers with their fallback text, given to ipcCameraLogin so that a failed login is
// reported in the video page's words.
const IpcLoginMessages kLoginMessages{
    81045, "Set video parameters failed.  Can not access device.",
    63030, "Fail to login, no permission.",
    81040, "Fail to set video parameters. Username or password is incorrect."};

// The library functions in the field order of Calls: the new get and set, then the old-interface
// get and set.
const Calls kLibraryCalls{&Zv_Ipc_GetVideoConfig, &Zv_Ipc_SetVideoConfig, &Zv_Ipc_GetVideoConfig_ForOldVer,
                          &Zv_Ipc_SetVideoConfig_ForOldVer};

namespace {

// Streams assumed when the capabilities object has no "streams" member.
constexpr int kDefaultStreams = 2;

struct StreamFeatures
{
    int streams = kDefaultStreams;
    bool eventStream = true;
};

// Fills features from the session's capabilities object. It returns false when the handle has no
// session or the query fails, and prepare then fails too.
bool readFeatures(int handle, StreamFeatures& features)
{
    const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
    QJsonObject capabilities;
    if (!session || session->capabilities(capabilities) != kCameraOk)
        return false;
    // Clamped to 1..3: a reported 5 becomes 3 and 0 becomes 1, so stream indexes checked against
    // it stay within main, sub and third.
    features.streams = qBound(1, capabilities.value(QLatin1String("streams")).toInt(kDefaultStreams), 3);
    features.eventStream = capabilities.value(QLatin1String("eventStream")).toBool(true);
    return true;
}

} // namespace

bool prepare(int handle, const QVector<VideoStreamChange>& changes, const Calls& calls, Prepared& prepared)
{
    Zv_Ipc_SystemInfo info{};
    StreamFeatures features;
    if (Zv_Ipc_GetSystemInfo(handle, &info) != 0 || !readFeatures(handle, features))
        return false;
    prepared.newInterface = InterfaceVersion::atLeast(QString::fromUtf8(info.interfaceVersion),
                                                      InterfaceVersion::kNewVideoInterface);
    prepared.eventStream = features.eventStream;
    prepared.records.clear();
    for (const VideoStreamChange& change : changes) {
        // A stream the camera lacks is skipped without error. With two streams, a change for
        // stream 2 is dropped and the others still go through.
        if (change.stream < 0 || change.stream >= features.streams)
            continue;
        Zv_Ipc_VideoConfig record{};
        // Returning here leaves prepared partly filled, and run then never calls commit.
        if ((prepared.newInterface ? calls.get : calls.getOld)(handle, change.stream, &record) != 0)
            return false;
        // The model steers the I-frame clamp in applyTo. No notes list is passed, so corrections
        // go unreported here.
        change.applyTo(record, QString::fromUtf8(info.model));
        prepared.records.append({change.stream, record});
    }
    return true;
}

bool commit(int handle, const Prepared& prepared, const Calls& calls)
{
    // Stops at the first failed write, and the records written before it stay written.
    for (const auto& [stream, record] : prepared.records) {
        if ((prepared.newInterface ? calls.set : calls.setOld)(handle, stream, &record) != 0)
            return false;
    }
    return true;
}

IpcCameraJobResult run(const IpcCameraTarget& target, const QString& user, const QString& password,
                       const QVector<VideoStreamChange>& changes, const Calls& calls)
{
    IpcCameraJobResult result;
    const int handle = ipcCameraLogin(target, user, password, kLoginMessages, result);
    if (handle < 0)
        return result;
    Prepared prepared;
    // Short-circuit: commit runs only after every read succeeded.
    if (!prepare(handle, changes, calls, prepared) || !commit(handle, prepared, calls))
        return ipcCameraResult(target, false, 81052, "Fail to set video parameters.");
    // Checked only after the records are written: a new-interface camera without event streams
    // gets this message in place of the success line.
    if (prepared.newInterface && !prepared.eventStream)
        return ipcCameraResult(
            target, false, 60058,
            "Failed to configure Record Stream Type of Event. This function is unavailable "
            "for current version.");
    return ipcCameraResult(target, true, 81051, "Set video parameters successfully.");
}

} // namespace IpcVideoWrite
