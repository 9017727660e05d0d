#pragma once

#include "ipc/CameraBatchRun.h"

#include <QString>
#include <QStringList>
#include <QVector>

class IpcDeviceLists;

// What the upgrade page and the command line check and gather before a run starts.
namespace UpgradeInputs {

// The first refusal for starting an upgrade, in the order the user meets them, or an empty text:
// no file, no password, a checked camera sharing its address with another listed camera, a path that
// names no non-empty file.
QString firstRefusal(const QString& pathField, const QString& password, const QStringList& checkedAddresses,
                     const QStringList& listedAddresses);
// The refusal of a configuration upload before anything is asked.
QString firstUploadRefusal(const QString& pathField, const QString& password,
                           const QStringList& checkedAddresses, const QStringList& listedAddresses);
// The first path that names no non-empty file, or an empty text.
QString missingFile(const QStringList& paths);

// The cameras of these MACs as the lists hold them now, each with its file: the one file for every
// camera (configuration), or the firmware file of its platform. MACs no longer listed go to missing.
QVector<CameraTarget> targets(const IpcDeviceLists& lists, const QStringList& macs, const QStringList& files,
                              bool oneFileForAll, QStringList& missing);

} // namespace UpgradeInputs
