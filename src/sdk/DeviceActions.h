#pragma once

#include <QByteArray>

// The actions of our device protocol: one table, read by the client backend and by the device
// simulator. Every action is a request to "/cgi-bin/kx.cgi?action=<name>&format=json"; reads are GET,
// writes POST a JSON object, uploads POST the file itself. Every reply is a JSON object whose "result"
// is 0 on success.
namespace DeviceActions {

enum class Id
{
    DeviceInfo,
    Reboot,
    Reset,
    Upgrade,
    UploadConfig,
    DownloadLog,
    DownloadConfig,
    DownloadCustom,
    GetVideo,
    SetVideo,
    GetImaging,
    SetImaging,
    GetDhcp,
    SetDhcp,
    StreamUrl,
    Capabilities,
    PasswordChallenge,
    ModifyPassword,
    ModifyPasswordPlain,
    SecurityQuestions,
    GetSettings,
    SetSettings,
    SetCameraAddresses,
    Count
};

enum class Body
{
    None, // GET
    Json, // POST application/json
    File  // POST application/octet-stream, streamed
};

struct Action
{
    Id id;
    const char* name;
    Body body;
    bool replyIsFile; // the reply body is the file itself, not JSON
};

constexpr const char* kPath = "/cgi-bin/kx.cgi";
// The protocol revision a device states in its device information; a client refuses others.
constexpr int kProtocolRevision = 1;

const Action& action(Id id);
// The action of a request target ("/cgi-bin/kx.cgi?action=...&..."), or nullptr.
const Action* fromTarget(const QByteArray& target);
// "/cgi-bin/kx.cgi?action=<name>&format=json".
QByteArray target(Id id);

// The group names of GetSettings and SetSettings ({"group": name, "channel": n, "values": {...}}), in
// the order of CameraSettingsGroup.
extern const char* const kSettingsGroups[18];

} // namespace DeviceActions
