#pragma once

#include "IpcCameraJob.h"
#include "VideoStreamChange.h"

#include <QPair>
#include <QVector>

// Writes the video page to one camera: logs in, reads every stream record the change touches, lays the
// change over them and writes them back with the calls the camera's interface version takes. Nothing is
// written when any read fails, so a camera never gets a record made of blanks.
namespace IpcVideoWrite {

extern const IpcLoginMessages kLoginMessages;

// The four record calls, so that a test can see which of the twins a camera got.
struct Calls
{
    int (*get)(int handle, int stream, Zv_Ipc_VideoConfig* config);
    int (*set)(int handle, int stream, const Zv_Ipc_VideoConfig* config);
    int (*getOld)(int handle, int stream, Zv_Ipc_VideoConfig* config);
    int (*setOld)(int handle, int stream, const Zv_Ipc_VideoConfig* config);
};
extern const Calls kLibraryCalls;

// The records of one camera with the change laid over them, ready to be written.
struct Prepared
{
    bool newInterface = false;
    bool eventStream = true;
    QVector<QPair<int, Zv_Ipc_VideoConfig>> records;
};

// Reads what the change touches on a logged-in camera; false when any read fails.
bool prepare(int handle, const QVector<VideoStreamChange>& changes, const Calls& calls, Prepared& prepared);
// Writes prepared records; false when any write fails.
bool commit(int handle, const Prepared& prepared, const Calls& calls);

IpcCameraJobResult run(const IpcCameraTarget& target, const QString& user, const QString& password,
                       const QVector<VideoStreamChange>& changes, const Calls& calls = kLibraryCalls);

} // namespace IpcVideoWrite
