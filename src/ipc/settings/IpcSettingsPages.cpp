/*
 * Reads a camera's settings into a JSON object keyed by page, checks the shape of such an object
 * and writes it back. read logs in and fills each page from the session groups listed in
 * kPageGroups, then adds the video streams, the fisheye modes and OSD over HTTP and the security
 * questions; anything it could not read is listed under "unreadable". write logs in, reads every
 * given group, merges the given members over it and prepares the video streams before it sends
 * anything, so a failed read leaves the camera untouched. When the object holds exactly one page
 * that has its own messages, that page's login and outcome messages are used.
 */
#include "IpcSettingsPages.h"

#include "InterfaceVersion.h"
#include "IpcVideoWrite.h"
#include "VideoStreamChange.h"
#include "base/JsonText.h"
#include "base/Language.h"
#include "sdk/CameraBackend.h"
#include "sdk/DeviceActions.h"
#include "sdk/MyHttpSdk.h"
#include "sdk/ZvIpcSession.h"

#include <QJsonArray>
#include <algorithm>

namespace IpcSettingsPages {

// Login messages for a read, and for a write that spans several pages or names a page without
// messages of its own.
const IpcLoginMessages kLoginMessages{
    80002, "Can not access to the device. Please check the network settings.",
    63030, "Fail to login, no permission.",
    80000, "Fail to login. Please check your username and password."};

namespace {

// The most streams a video page may list, and the number of streams read from each camera.
constexpr int kStreams = 3;

// Ties one member of a page to the session settings group that holds it.
struct PageGroup
{
    // Top-level key in pages; several entries share a page, as audio and fisheye do.
    const char* page;
    const char* member;
    CameraSettingsGroup group;
    // Members marked false are read but never written back, even when a file gives them.
    bool writable;
};

// In the order the panel loads them.
constexpr PageGroup kPageGroups[] = {
    {"audio", "audio", CameraSettingsGroup::Audio, true},
    {"audio", "audioOptions", CameraSettingsGroup::AudioOptions, false},
    {"system", "deviceName", CameraSettingsGroup::DeviceName, true},
    {"system", "systemDate", CameraSettingsGroup::SystemDate, true},
    {"network", "ports", CameraSettingsGroup::Ports, true},
    {"network", "ddns", CameraSettingsGroup::Ddns, true},
    {"network", "upnp", CameraSettingsGroup::Upnp, true},
    {"imaging", "imagingConfig", CameraSettingsGroup::ImagingConfig, true},
    {"fisheye", "fisheyeVideo", CameraSettingsGroup::FisheyeVideo, true},
    {"fisheye", "ptzOsd", CameraSettingsGroup::PtzOsd, false},
    {"osd", "osd", CameraSettingsGroup::Osd, true},
};

// The page names check accepts. The video and user pages have no entry in kPageGroups and are
// filled by their own code in read.
const char* const kPages[] = {"audio", "system", "network", "imaging", "fisheye", "video", "osd", "user"};

// What a read adds beside the pages; a file that carries them is still written.
const QStringList kReadOnlyMembers{QStringLiteral("info"), QStringLiteral("camera"),
                                   QStringLiteral("unreadable")};

// One change for each of streams 0 to 2, each carrying only its stream index; readVideo hands them
// to prepare to fetch every stream's record.
QVector<VideoStreamChange> allStreams()
{
    QVector<VideoStreamChange> changes;
    for (int stream = 0; stream < kStreams; ++stream) {
        VideoStreamChange change;
        change.stream = stream;
        changes.append(change);
    }
    return changes;
}

// Each change takes its index from its position in the list. A value that is not a list, or a list
// of more than three entries, gives one problem and no change. An entry that is not an object is
// skipped with a problem, so [obj, 5, obj] yields changes for streams 0 and 2 and the problem
// "stream 1 must be an object".
QVector<VideoStreamChange> streamChanges(const QJsonObject& video, QStringList& problems)
{
    QVector<VideoStreamChange> changes;
    const QJsonValue streams = video.value(QLatin1String("streams"));
    if (!streams.isArray() || streams.toArray().size() > kStreams) {
        problems.append(QStringLiteral("video: \"streams\" must be a list of at most 3 streams"));
        return changes;
    }
    const QJsonArray list = streams.toArray();
    for (int stream = 0; stream < list.size(); ++stream) {
        if (!list.at(stream).isObject()) {
            problems.append(QStringLiteral("video: stream %1 must be an object").arg(stream));
            continue;
        }
        QStringList streamProblems;
        // fromJson's own problems are collected per stream and get the stream index in front.
        changes.append(VideoStreamChange::fromJson(stream, list.at(stream).toObject(), streamProblems));
        for (const QString& problem : streamProblems)
            problems.append(QStringLiteral("video: stream %1: %2").arg(stream).arg(problem));
    }
    return changes;
}

// A missing page, or a page that is not an object, yields an empty object.
QJsonObject pageOf(const QJsonObject& pages, const char* page)
{
    return pages.value(QLatin1String(page)).toObject();
}

// The page is copied out, changed and put back into pages; a page that is absent is created.
void insertInPage(QJsonObject& pages, const char* page, const char* member, const QJsonValue& value)
{
    QJsonObject object = pageOf(pages, page);
    object.insert(QLatin1String(member), value);
    pages.insert(QLatin1String(page), object);
}

// The streams the camera has, through the calls its interface version takes.
void readVideo(int handle, QJsonObject& pages, QStringList& unreadable)
{
    IpcVideoWrite::Prepared video;
    // A failed prepare marks the whole stream list as unreadable and leaves the video page out.
    if (!IpcVideoWrite::prepare(handle, allStreams(), IpcVideoWrite::kLibraryCalls, video)) {
        unreadable.append(QStringLiteral("video/streams"));
        return;
    }
    QJsonArray streams;
    for (const auto& stream : video.records)
        streams.append(videoRecordJson(stream.second));
    insertInPage(pages, "video", "streams", streams);
}

// What a page reports when it is written alone, as the settings panel writes one page at a time.
struct PageMessages
{
    // The page that must be the only one in the object for these messages to apply.
    const char* page;
    IpcLoginMessages login;
    const char* ok;
    const char* fail;
    int okId;
    int failId;
};

// Only these five pages have messages of their own; a write of imaging or video alone gets the
// generic messages.
constexpr PageMessages kPageMessages[] = {
    {"audio",
     {65005, "Fail to set audio. Can not access to the device.", 63030, "Fail to login, no permission.",
      65004, "Fail to set audio. Username or password is incorrect."},
     "Set audio successfully.",
     "Fail to set audio.",
     991052,
     991053},
    {"system",
     {991054, "Fail to set system parameters. Can not access to the device.", 63030,
      "Fail to login, no permission.", 991055,
      "Fail to set system parameters. Username or password is incorrect."},
     "Set system parameters successfully.",
     "Fail to set system parameters.",
     991056,
     991057},
    {"osd",
     {991058, "Fail to set OSD. Can not access to the device.", 63030, "Fail to login, no permission.",
      991059, "Fail to set OSD. Username or password is incorrect."},
     "Set OSD successfully.",
     "Fail to set OSD.",
     81046,
     81047},
    {"network",
     {991060, "Fail to set network parameters. Can not access to the device.", 63030,
      "Fail to login, no permission.", 991061,
      "Fail to set network parameters. Username or password is incorrect."},
     "Set DHCP successfully.",
     "Fail to set network parameters.",
     991062,
     991063},
    {"fisheye",
     {991064, "Fail to set Fisheye Video. Can not access to the device.", 63030,
      "Fail to login, no permission.", 62008,
      "Fail to set Fisheye Video. Username or password is incorrect."},
     "Set Fisheye Video successfully.",
     "Fail to set Fisheye Video.",
     62005,
     62006},
};

// The messages of the one page given, or null when pages holds several (or none of these).
const PageMessages* messagesFor(const QJsonObject& pages)
{
    // info, camera and unreadable are skipped, so a file saved from a read still finds its page.
    // {"info":…, "audio":…} gives the audio messages, {"audio":…, "osd":…} returns null at the
    // second page, {"video":…} returns null because video has no entry, and an empty object
    // returns null.
    const PageMessages* found = nullptr;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (kReadOnlyMembers.contains(it.key()))
            continue;
        if (found)
            return nullptr;
        const auto match =
            std::find_if(std::begin(kPageMessages), std::end(kPageMessages),
                         [&](const PageMessages& entry) { return it.key() == QLatin1String(entry.page); });
        if (match == std::end(kPageMessages))
            return nullptr;
        found = match;
    }
    return found;
}

// The fisheye modes and the fisheye OSD live behind the camera's CGI interface, not the library.
struct FisheyeMode
{
    // Key under the fisheye page's modes object.
    const char* name;
    // Reads the mode as text into the last argument.
    HttpSdkReply (MyHttpSdk::*get)(const QString&, const QString&, const QString&, int, QString&) const;
    // Writes the mode number given as the last argument.
    HttpSdkReply (MyHttpSdk::*set)(const QString&, const QString&, const QString&, int, int) const;
};
constexpr FisheyeMode kFisheyeModes[] = {
    {"correction", &MyHttpSdk::getFisheyeCorrection, &MyHttpSdk::setFisheyeCorrection},
    {"display", &MyHttpSdk::getFisheyeDisplay, &MyHttpSdk::setFisheyeDisplay},
    {"mount", &MyHttpSdk::getFisheyeMount, &MyHttpSdk::setFisheyeMount},
};

void readFisheyeOverHttp(const IpcCameraTarget& target, const QString& user, const QString& password,
                         QJsonObject& pages, QStringList& unreadable)
{
    const MyHttpSdk http;
    QJsonObject modes;
    for (const FisheyeMode& mode : kFisheyeModes) {
        QString value;
        const HttpSdkReply reply = (http.*mode.get)(user, password, target.address, target.port, value);
        bool number = false;
        const int model = value.toInt(&number);
        // A mode is kept only when the reply is ok and its text parses as an integer; otherwise it
        // is listed as unreadable and left out of modes.
        if (reply.ok() && number)
            modes.insert(QLatin1String(mode.name), model);
        else
            unreadable.append(QStringLiteral("fisheye/modes/%1").arg(QLatin1String(mode.name)));
    }
    // modes is inserted even when empty, so a fisheye camera always gets a fisheye page, even when
    // the OSD read fails.
    insertInPage(pages, "fisheye", "modes", modes);
    QMap<QString, QString> keys;
    if (!http.getFisheyeOsd(user, password, target.address, target.port, keys).ok()) {
        unreadable.append(QStringLiteral("fisheye/osd"));
        return;
    }
    QJsonObject osd;
    // Every OSD key is stored as a string, as the camera gave it.
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        osd.insert(it.key(), it.value());
    insertInPage(pages, "fisheye", "osd", osd);
}

// Writes the fisheye modes and OSD given in the page; the names of what failed go to failed.
void writeFisheyeOverHttp(const IpcCameraTarget& target, const QString& user, const QString& password,
                          const QJsonObject& fisheye, QStringList& failed)
{
    const MyHttpSdk http;
    const QJsonObject modes = fisheye.value(QLatin1String("modes")).toObject();
    for (const FisheyeMode& mode : kFisheyeModes) {
        const QJsonValue value = modes.value(QLatin1String(mode.name));
        // Modes that are absent or not JSON numbers are left alone. A failed set is named, and the
        // other modes are still tried.
        if (value.isDouble() &&
            !(http.*mode.set)(user, password, target.address, target.port, value.toInt()).ok())
            failed.append(QStringLiteral("fisheye %1").arg(QLatin1String(mode.name)));
    }
    const QJsonObject osd = fisheye.value(QLatin1String("osd")).toObject();
    // An absent or empty osd object sends nothing to the camera.
    if (osd.isEmpty())
        return;
    QList<QPair<QString, QString>> keys;
    for (auto it = osd.begin(); it != osd.end(); ++it)
        keys.append({it.key(), it.value().toVariant().toString()});
    if (!http.setFisheyeOsd(user, password, target.address, target.port, keys).ok())
        failed.append(QStringLiteral("fisheye osd"));
}

} // namespace

IpcCameraJobResult read(const IpcCameraTarget& target, const QString& user, const QString& password,
                        QJsonObject& pages)
{
    // pages is cleared first, so a failed login leaves it empty, with the login message in the
    // result.
    pages = QJsonObject();
    IpcCameraJobResult result;
    const int handle = ipcCameraLogin(target, user, password, kLoginMessages, result);
    // A session is asked for only with a valid handle; when there is none, result is returned as
    // it stands, and it holds the login message only if the login failed.
    const std::shared_ptr<CameraSession> session = handle < 0 ? nullptr : zvIpcSession(handle);
    if (!session)
        return result;
    const CameraSystemInfo info = session->systemInfo();
    QJsonObject capabilities;
    session->capabilities(capabilities);
    // A failed capabilities call leaves the object empty, so the camera is then treated as having
    // no fisheye.
    const bool fisheye = capabilities.value(QLatin1String("fisheye")).toBool();
    QStringList unreadable;
    pages.insert(QStringLiteral("info"),
                 QJsonObject{{QStringLiteral("model"), info.model},
                             {QStringLiteral("firmware"), info.firmware},
                             {QStringLiteral("interfaceVersion"), info.interfaceVersion}});
    for (const PageGroup& entry : kPageGroups) {
        // Audio options need interface version kAudioOptions or later; older cameras skip them
        // without listing them as unreadable.
        if (entry.group == CameraSettingsGroup::AudioOptions &&
            !InterfaceVersion::atLeast(info.interfaceVersion, InterfaceVersion::kAudioOptions))
            continue;
        if (qstrcmp(entry.page, "fisheye") == 0 && !fisheye)
            continue;
        // The video streams are read when the loop reaches OSD, before the OSD group itself.
        if (entry.group == CameraSettingsGroup::Osd)
            readVideo(handle, pages, unreadable);
        QJsonObject values;
        if (session->settings(entry.group, 0, values) != kCameraOk) {
            // An audio group that fails to read is dropped without being listed, so on its own it
            // never turns the read into a failure; other failures are listed as page/member.
            if (qstrcmp(entry.page, "audio") != 0)
                unreadable.append(
                    QStringLiteral("%1/%2").arg(QLatin1String(entry.page), QLatin1String(entry.member)));
            continue;
        }
        // The DDNS password is dropped from what is read. Because write merges the given members
        // over the camera's current record, a file without it leaves the camera's password as it
        // is.
        if (entry.group == CameraSettingsGroup::Ddns)
            values.remove(QStringLiteral("password"));
        insertInPage(pages, entry.page, entry.member, values);
        // DHCP is read right after UPnP and stored as network/dhcp {"enabled": bool}, the shape
        // that check and write expect.
        if (entry.group == CameraSettingsGroup::Upnp) {
            bool dhcp = false;
            if (session->dhcp(dhcp) == kCameraOk)
                insertInPage(pages, "network", "dhcp", QJsonObject{{QStringLiteral("enabled"), dhcp}});
            else
                unreadable.append(QStringLiteral("network/dhcp"));
        }
    }
    // The fisheye modes and OSD come over HTTP after the loop, beside the fisheye groups the
    // session returned.
    if (fisheye)
        readFisheyeOverHttp(target, user, password, pages, unreadable);
    QList<CameraSecurityQuestion> questions;
    if (session->securityQuestions(questions) == kCameraOk) {
        QJsonArray list;
        for (const CameraSecurityQuestion& question : questions)
            list.append(QJsonObject{{QStringLiteral("type"), question.type},
                                    {QStringLiteral("question"), question.question}});
        insertInPage(pages, "user", "questions", list);
    } else {
        unreadable.append(QStringLiteral("user/questions"));
    }
    // Any unreadable entry makes the whole read a failure, though pages still keeps everything
    // that was read; a failed DHCP read and a failed questions read give "Could not read:
    // network/dhcp, user/questions".
    if (!unreadable.isEmpty()) {
        pages.insert(QStringLiteral("unreadable"), QJsonArray::fromStringList(unreadable));
        return {false, 990940,
                ipcCameraLine(target, langText(990940, QStringLiteral("Could not read: %1"))
                                          .arg(unreadable.join(QStringLiteral(", "))))};
    }
    return {true, 990941, ipcCameraLine(target, langText(990941, QStringLiteral("Settings read.")))};
}

QStringList check(const QJsonObject& pages)
{
    QStringList problems;
    // Top-level keys must be known pages or the read-only members, and a known page that is not an
    // object is reported.
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const bool known = std::any_of(std::begin(kPages), std::end(kPages),
                                       [&](const char* page) { return it.key() == QLatin1String(page); });
        if (!known && !kReadOnlyMembers.contains(it.key()))
            problems.append(QStringLiteral("unknown page \"%1\"").arg(it.key()));
        else if (known && !it.value().isObject())
            problems.append(QStringLiteral("%1: must be an object").arg(it.key()));
    }
    // Each group member that is present must be an object, because write merges it key by key.
    for (const PageGroup& entry : kPageGroups) {
        const QJsonValue value = pageOf(pages, entry.page).value(QLatin1String(entry.member));
        if (!value.isUndefined() && !value.isObject())
            problems.append(QStringLiteral("%1: \"%2\" must be an object")
                                .arg(QLatin1String(entry.page), QLatin1String(entry.member)));
    }
    for (const char* member : {"modes", "osd"}) {
        const QJsonValue value = pageOf(pages, "fisheye").value(QLatin1String(member));
        if (!value.isUndefined() && !value.isObject())
            problems.append(QStringLiteral("fisheye: \"%1\" must be an object").arg(QLatin1String(member)));
    }
    const QJsonValue dhcp = pageOf(pages, "network").value(QLatin1String("dhcp"));
    // A dhcp value that is present must hold a boolean enabled; a dhcp that is not an object fails
    // too, because toObject then gives an empty object.
    if (!dhcp.isUndefined() && !dhcp.toObject().value(QLatin1String("enabled")).isBool())
        problems.append(QStringLiteral("network: \"dhcp\" must be {\"enabled\": true or false}"));
    // Only the problems matter here; the stream changes are built and thrown away.
    if (pages.contains(QLatin1String("video")))
        streamChanges(pageOf(pages, "video"), problems);
    return problems;
}

IpcCameraJobResult write(const IpcCameraTarget& target, const QString& user, const QString& password,
                         const QJsonObject& pages)
{
    // page is set only for a lone page with its own messages. It chooses both the login messages
    // and the final outcome message.
    const PageMessages* page = messagesFor(pages);
    IpcCameraJobResult result;
    const int handle = ipcCameraLogin(target, user, password, page ? page->login : kLoginMessages, result);
    const std::shared_ptr<CameraSession> session = handle < 0 ? nullptr : zvIpcSession(handle);
    if (!session)
        return result;
    const QJsonObject fisheye = pageOf(pages, "fisheye");
    // A fisheye page sent to a camera that does not report fisheye, or whose capabilities cannot
    // be read, is refused before anything is read or written.
    if (pages.contains(QLatin1String("fisheye"))) {
        QJsonObject capabilities;
        if (session->capabilities(capabilities) != kCameraOk ||
            !capabilities.value(QLatin1String("fisheye")).toBool())
            return ipcCameraResult(target, false, 62011,
                                   "The selected camera are not supported to do this operation!");
    }
    // One result is shared by every read or prepare failure below, each of which returns before
    // any write.
    IpcCameraJobResult unread =
        ipcCameraResult(target, false, 990942, "Could not read the current settings; nothing was written.");
    QVector<QPair<CameraSettingsGroup, QJsonObject>> groups;
    for (const PageGroup& entry : kPageGroups) {
        const QJsonValue given = pageOf(pages, entry.page).value(QLatin1String(entry.member));
        // Only writable members given as objects are merged, so audioOptions and ptzOsd are
        // skipped even when present.
        if (!entry.writable || !given.isObject())
            continue;
        QJsonObject values;
        // Each group is read first, so the members the page omits keep the camera's current
        // values; any failed read aborts with nothing written.
        if (session->settings(entry.group, 0, values) != kCameraOk)
            return unread;
        // A camera without audio says so in its audio record; nothing is written to it.
        if (entry.group == CameraSettingsGroup::Audio && values.contains(QLatin1String("present")) &&
            values.value(QLatin1String("present")).toInt() == 0)
            return ipcCameraResult(target, false, 65006,
                                   "Fail to set audio. No audio function on the device.");
        const QJsonObject changes = given.toObject();
        // Given members overwrite the current ones key by key, at the top level only, so a nested
        // object replaces the whole member.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            values.insert(it.key(), it.value());
        groups.append({entry.group, values});
    }
    IpcVideoWrite::Prepared video;
    // The video changes are checked and prepared before any write, so a bad stream list or a
    // failed prepare also aborts with nothing written.
    if (pages.contains(QLatin1String("video"))) {
        QStringList problems;
        const QVector<VideoStreamChange> changes = streamChanges(pageOf(pages, "video"), problems);
        if (!problems.isEmpty() ||
            !IpcVideoWrite::prepare(handle, changes, IpcVideoWrite::kLibraryCalls, video))
            return unread;
    }
    QStringList failed;
    // From here on writes go out. A failed group is named through kSettingsGroups, indexed by the
    // group's value, and the remaining groups are still tried.
    for (const auto& [group, values] : groups) {
        if (session->setSettings(group, 0, values) != kCameraOk)
            failed.append(QString::fromLatin1(DeviceActions::kSettingsGroups[int(group)]));
    }
    const QJsonValue dhcp = pageOf(pages, "network").value(QLatin1String("dhcp"));
    if (dhcp.isObject() &&
        session->setDhcp(dhcp.toObject().value(QLatin1String("enabled")).toBool()) != kCameraOk)
        failed.append(QStringLiteral("dhcp"));
    // commit runs even when no video page was given, with the empty prepared state.
    if (!IpcVideoWrite::commit(handle, video, IpcVideoWrite::kLibraryCalls))
        failed.append(QStringLiteral("video"));
    // Without a fisheye page the object is empty, and nothing is sent over HTTP.
    writeFisheyeOverHttp(target, user, password, fisheye, failed);
    // A single-page write reports only its page's failure message; otherwise the failed parts are
    // listed, as in "Fail to write: dhcp, video".
    if (!failed.isEmpty()) {
        if (page)
            return ipcCameraResult(target, false, page->failId, page->fail);
        return {false, 990943,
                ipcCameraLine(target, langText(990943, QStringLiteral("Fail to write: %1"))
                                          .arg(failed.join(QStringLiteral(", "))))};
    }
    return page ? ipcCameraResult(target, true, page->okId, page->ok)
                : ipcCameraResult(target, true, 990944, "Settings written.");
}

// Parses the text into pages through JsonText; the shape of the object is checked separately by
// check.
bool parse(const QByteArray& text, QJsonObject& pages)
{
    return JsonText::parseObject(text, pages);
}

} // namespace IpcSettingsPages
