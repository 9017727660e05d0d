/*
 * Holds the action table and answers three lookups on it. `action` picks a row by enum value,
 * `fromTarget` picks one by the name in a request target's query, and `target` builds that request
 * target from a row's name. Each row tells how the request is sent (no body, JSON or a streamed
 * file) and whether the reply is a file rather than JSON. The settings group names sit beside the
 * table as a second fixed list.
 */
#include "DeviceActions.h"

#include <QUrlQuery>
#include <iterator>

namespace {

using DeviceActions::Action;
using DeviceActions::Body;
using DeviceActions::Id;

// Rows must stay in the order of Id, because `action` indexes this array by the enum's integer
// value; the static_assert below checks only that the count matches, not the order.
constexpr Action kActions[] = {
    {Id::DeviceInfo, "get.device.info", Body::None, false},
    {Id::Reboot, "set.system.reboot", Body::Json, false},
    {Id::Reset, "set.system.reset", Body::Json, false},
    {Id::Upgrade, "set.system.upgrade", Body::File, false},
    {Id::UploadConfig, "set.system.config", Body::File, false},
    {Id::DownloadLog, "get.file.log", Body::None, true},
    {Id::DownloadConfig, "get.file.config", Body::None, true},
    {Id::DownloadCustom, "get.file.custom", Body::Json, true},
    {Id::GetVideo, "get.video.stream", Body::Json, false},
    {Id::SetVideo, "set.video.stream", Body::Json, false},
    {Id::GetImaging, "get.imaging", Body::None, false},
    {Id::SetImaging, "set.imaging", Body::Json, false},
    {Id::GetDhcp, "get.network.dhcp", Body::None, false},
    {Id::SetDhcp, "set.network.dhcp", Body::Json, false},
    {Id::StreamUrl, "get.stream.url", Body::Json, false},
    {Id::Capabilities, "get.capabilities", Body::None, false},
    {Id::PasswordChallenge, "get.user.challenge", Body::Json, false},
    {Id::ModifyPassword, "set.user.password", Body::Json, false},
    {Id::ModifyPasswordPlain, "set.user.password.plain", Body::Json, false},
    {Id::SecurityQuestions, "get.user.questions", Body::None, false},
    {Id::GetSettings, "get.settings", Body::Json, false},
    {Id::SetSettings, "set.settings", Body::Json, false},
    {Id::SetCameraAddresses, "set.nvr.camera.addresses", Body::Json, false},
};
// Id::Count is the last enumerator, so its value equals the number of real actions and a missing
// or extra row fails the build.
static_assert(std::size(kActions) == size_t(Id::Count), "one table row per action");

} // namespace

// A group's position in this list is the index the settings requests use for it, so a new group is
// appended and no entry is reordered.
const char* const DeviceActions::kSettingsGroups[18] = {"audio",
                                                        "audioOptions",
                                                        "systemDate",
                                                        "deviceName",
                                                        "ports",
                                                        "ddns",
                                                        "upnp",
                                                        "imagingConfig",
                                                        "imagingSettings",
                                                        "enhancement",
                                                        "whiteBalanceSchedule",
                                                        "ptzOsd",
                                                        "fisheyeVideo",
                                                        "osd",
                                                        "frameRate",
                                                        "recorderStatus",
                                                        "recorderCameras",
                                                        "recorderUsers"};

const Action& DeviceActions::action(Id id)
{
    // No bounds check: id must be a real action below Id::Count.
    return kActions[int(id)];
}

const Action* DeviceActions::fromTarget(const QByteArray& target)
{
    // For example "/cgi-bin/kx.cgi?action=get.imaging&format=json" splits at the '?' into the
    // path, which must equal kPath exactly, and the query, whose "action" item selects the
    // GetImaging row; other query items are ignored.
    const int question = target.indexOf('?');
    if (question < 0 || target.left(question) != kPath)
        return nullptr;
    // The bytes after the '?' are read as Latin-1 and parsed by QUrlQuery, so the action name is
    // compared after QUrlQuery's decoding.
    const QUrlQuery query(QString::fromLatin1(target.mid(question + 1)));
    const QString name = query.queryItemValue(QStringLiteral("action"));
    // A linear scan over the table; a name that matches no row returns nullptr, as does a target
    // without a query or with another path.
    for (const Action& candidate : kActions) {
        if (name == QLatin1String(candidate.name))
            return &candidate;
    }
    return nullptr;
}

QByteArray DeviceActions::target(Id id)
{
    // For example target(Id::Reboot) gives "/cgi-bin/kx.cgi?action=set.system.reboot&format=json";
    // the name goes in unencoded, which works because table names use only letters and dots.
    return QByteArray(kPath) + "?action=" + action(id).name + "&format=json";
}
