#pragma once

#include "IpcCameraJob.h"

#include <QJsonObject>
#include <QStringList>

// Every settings page of one camera as one JSON object, so that a camera's settings can be read, kept
// in a file and written to other cameras:
//   {"audio": {"audio": {...}, "audioOptions": {...}}, "system": {"deviceName": {...}, "systemDate": {...}},
//    "network": {"ports": {...}, "ddns": {...}, "upnp": {...}, "dhcp": {"enabled": b}},
//    "imaging": {"imagingConfig": {...}}, "video": {"streams": [...]},
//    "fisheye": {"fisheyeVideo": {...}, "ptzOsd": {...}, "modes": {"correction": n, "display": n, "mount": n},
//                "osd": {"imaging_settings_osd_...": "text", ...}},
//    "osd": {"osd": {...}}, "user": {"questions": [...]}}
// Group members carry the camera library's record names. Options, the PTZ OSD and the security
// questions are read only, and so are "info" (model, firmware, interface version), "camera" (which
// camera the command line read) and "unreadable"; the DDNS password is never read out.
namespace IpcSettingsPages {

extern const IpcLoginMessages kLoginMessages;

// Reads every page in the order the settings panel loads them. A page that cannot be read is left out
// and named in "unreadable" (audio is left out silently: many cameras have none).
IpcCameraJobResult read(const IpcCameraTarget& target, const QString& user, const QString& password,
                        QJsonObject& pages);

// What in pages cannot be written, one problem a line; empty when all of it can.
QStringList check(const QJsonObject& pages);

// Reads a settings file's text as pages: false when it is not one JSON object, or when a member name
// is repeated or written with escapes (which JSON readers disagree on).
bool parse(const QByteArray& text, QJsonObject& pages);

// Writes the pages present: reads each group first and lays the given members over it, and writes
// nothing at all when any of those reads fails. A single page reports with that page's own messages
// (as the settings panel writes it); several pages with one summary line.
IpcCameraJobResult write(const IpcCameraTarget& target, const QString& user, const QString& password,
                         const QJsonObject& pages);

} // namespace IpcSettingsPages
