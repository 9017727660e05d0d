#pragma once

#include "SimFleet.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

// What a recorder's web side holds beyond a camera's: its uptime, the cameras it records with their
// connection states, its users, and the port of the second client library. Knobs in the device's "http"
// object: "loginRefused" (the recorder library's login is not taken: error 12), "clientPort" (default
// 6036), "sdkInitCode" (what the client library's init reports, 0 to 8), "cameras" (the channel list:
// objects with "channel", "port", "protocol", "state" (2: connected), "address", "name"), "cameraCount"
// and "connectedCount" (a generated list when "cameras" is absent).
namespace SimRecorderHttp {

constexpr int kDefaultClientPort = 6036;

int clientPort(const SimDevice& device);
bool loginRefused(const SimDevice& device);

// The recorder's groups, by "group/channel" as the settings actions keep them.
void seed(const SimDevice& device, QHash<QString, QJsonObject>& settings);

// A user write: adds or changes the named user. A new password for the login user becomes the
// password the recorder checks (*loginPassword). False for a write the recorder refuses.
bool writeUser(const SimDevice& device, QJsonObject& users, const QJsonObject& changes,
               QString* loginPassword);

} // namespace SimRecorderHttp
