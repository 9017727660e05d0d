/*
 * Simulates the HTTP side of every camera and recorder in the fleet, with one DeviceState per
 * device at the device's fleet index. The constructor fills that state from the device's "http"
 * knobs and factory defaults. Authorize decides separately whether a request may go on: status 0
 * means proceed. Handle records each request and checks any firmware upload. It then sends the
 * request either to ownAction, the JSON protocol at DeviceActions::kPath, or to cgiRoute, the text
 * CGI pages. Both routes read and change the same inf text map and settings groups. Records and
 * settingsState export that state keyed by lower-case MAC.
 */
#include "SimCameraHttp.h"

#include "SimFirmwareImage.h"
#include "SimRecorderHttp.h"
#include "base/JsonText.h"
#include "sdk/DeviceActions.h"
#include "sdk/DigestAuth.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// Sent in every challenge, and digestAllowed requires the client to return it unchanged.
constexpr char kRealm[] = "kx-camera";

// Shared by handle, which turns query items into recorded options, and by cgiRoute, which reads
// the action from it.
QUrlQuery queryOf(const SimHttpHead& head)
{
    // '+' is a space in form data; QUrlQuery would keep it literally.
    QByteArray query = head.query;
    query.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(query));
}

// The parse result is ignored. Callers take whatever object parseObject leaves, and missing keys
// then read as their defaults.
QJsonObject jsonOf(const QByteArray& body)
{
    QJsonObject object;
    JsonText::parseObject(body, object);
    return object;
}

// Status and content type stay at the SimHttpReply defaults.
SimHttpReply json(const QJsonObject& object)
{
    SimHttpReply reply;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

SimHttpReply text(const QByteArray& body, int status = 200)
{
    SimHttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = body;
    return reply;
}

} // namespace

// Each device number indexes both m_state and m_fleet.devices, so every method below uses one
// index for both.
SimCameraHttp::SimCameraHttp(const SimFleet& fleet) : m_fleet(fleet), m_state(fleet.devices.size())
{
    for (int i = 0; i < fleet.devices.size(); ++i) {
        const SimDevice& device = fleet.devices[i];
        DeviceState& state = m_state[i];
        const QJsonObject http = device.http;
        SimHttpKnobs& knobs = state.knobs;
        knobs.silent = http.value(QLatin1String("silent")).toBool();
        // Clamped to at most ten minutes. RebootMs below is clamped to at most one hour.
        knobs.slowMs = qBound(0, http.value(QLatin1String("slowMs")).toInt(), 600000);
        knobs.always401 = http.value(QLatin1String("status401")).toBool();
        knobs.always403 = http.value(QLatin1String("status403")).toBool();
        // Bounded before the conversion: a number beyond the integer range has no integer value.
        knobs.stallAfterBytes =
            qint64(qBound(-1.0, http.value(QLatin1String("stallAfterBytes")).toDouble(-1), 1e15));
        // A non-zero value makes ownAction answer every action except DeviceInfo with that result.
        // It also makes handle skip the firmware image check.
        knobs.errorResult = http.value(QLatin1String("errorResult")).toInt();
        knobs.protocol = http.value(QLatin1String("protocol")).toInt(DeviceActions::kProtocolRevision);
        // When empty, takeImage accepts any image. Otherwise it refuses images whose header names
        // another platform or cannot be parsed.
        knobs.platform = http.value(QLatin1String("platform")).toString();
        knobs.rebootMs = qBound(0, http.value(QLatin1String("rebootMs")).toInt(), 3600000);
        state.firmware = device.firmware;
        // Clamped to 2 or 3, with 3 when the knob is missing. For example, 5 gives 3 and 0 gives
        // 2. GetVideo and SetVideo reject stream indexes at or above this count.
        knobs.streams = qBound(2, http.value(QLatin1String("streams")).toInt(3), 3);
        knobs.noEventStream = http.value(QLatin1String("noEventStream")).toBool();
        knobs.failRead = http.value(QLatin1String("failRead")).toBool();
        knobs.failWrite = http.value(QLatin1String("failWrite")).toBool();
        state.updatePartCnt = http.value(QLatin1String("updatePartCnt")).toInt(1);
        state.dhcp = http.value(QLatin1String("dhcp")).toBool();
        // Bounded like stallAfterBytes. The value -1, which is also the default, sends files
        // whole.
        knobs.cutFileAfter =
            qint64(qBound(-1.0, http.value(QLatin1String("cutFileAfterBytes")).toDouble(-1), 1e15));
        // Non-empty text is served as the log verbatim; otherwise fileReply builds a log database
        // from logSpec.
        state.logText = http.value(QLatin1String("log")).toString().toUtf8();
        // Rows default to 200 within 0 to kMaxRows. The seed defaults to the device index plus
        // one, so each device has its own repeatable seed.
        state.logSpec.rows =
            qBound(0, http.value(QLatin1String("logRows")).toInt(200), SimCameraLog::kMaxRows);
        state.logSpec.seed = quint32(http.value(QLatin1String("logSeed")).toInt(i + 1));
        state.logSpec.hostile = http.value(QLatin1String("logHostile")).toString();
        // Used only when "customFiles" is missing. Each entry is stored under "type:path", for
        // example "1:/var/log/messages", which is the same key form fileReply builds from a
        // request.
        const QJsonObject defaultCustom{
            {QStringLiteral("type"), 1},
            {QStringLiteral("path"), QStringLiteral("/var/log/messages")},
            {QStringLiteral("text"), QString(QStringLiteral("boot messages of ") + device.name)}};
        const QJsonArray customFiles =
            http.value(QLatin1String("customFiles")).toArray(QJsonArray({defaultCustom}));
        for (const QJsonValue& file : customFiles) {
            const QJsonObject entry = file.toObject();
            state.customFiles.insert(QString::number(entry.value(QLatin1String("type")).toInt()) +
                                         QLatin1Char(':') + entry.value(QLatin1String("path")).toString(),
                                     entry.value(QLatin1String("text")).toString().toUtf8());
        }
        state.configText =
            http.value(QLatin1String("config")).toString(QStringLiteral("[config]\n")).toUtf8();
        // 16 random bytes become a 32-character hex nonce. It is fixed for the device's lifetime
        // and serves as both the digest nonce and the password challenge.
        quint32 words[4];
        QRandomGenerator::global()->fillRange(words);
        state.nonce = QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
        // The inf map holds the text values that the CGI pages read and write. The settings map
        // holds JSON groups keyed "group/channel".
        state.inf.insert(QStringLiteral("system_fisheye_support"),
                         http.value(QLatin1String("fisheye")).toBool() ? QStringLiteral("1")
                                                                       : QStringLiteral("0"));
        state.inf.insert(QStringLiteral("system_deviceinformation_model"), device.model);
        state.inf.insert(QStringLiteral("fishmount"), QStringLiteral("0"));
        state.inf.insert(QStringLiteral("fishdisplay"), QStringLiteral("0"));
        state.inf.insert(QStringLiteral("fisheye_correct"), QStringLiteral("0"));
        state.inf.insert(QStringLiteral("fisheye_display"), QStringLiteral("0"));
        state.inf.insert(QStringLiteral("fisheye_mount"), QStringLiteral("0"));
        state.inf.insert(QStringLiteral("rtsp_port"), QString::number(device.rtspPort));
        // Three streams are always seeded, even when knobs.streams is 2. Stream 0 is 1920x1080 and
        // the others are 640x360.
        for (int stream = 0; stream < 3; ++stream) {
            const QString index = QString::number(stream);
            state.inf.insert(QStringLiteral("media_profile_resolution_width_") + index,
                             QString::number(stream == 0 ? 1920 : 640));
            state.inf.insert(QStringLiteral("media_profile_resolution_height_") + index,
                             QString::number(stream == 0 ? 1080 : 360));
            state.inf.insert(QStringLiteral("media_profile_framerate_") + index, QStringLiteral("25"));
            state.inf.insert(QStringLiteral("media_profile_codec_") + index, QStringLiteral("H.264"));
            state.inf.insert(QStringLiteral("media_profile_enabled_") + index, QStringLiteral("1"));
            state.settings.insert(QStringLiteral("video/") + index,
                                  QJsonObject{{QStringLiteral("bitrate"), stream == 0 ? 4096 : 512},
                                              {QStringLiteral("gop"), 50},
                                              {QStringLiteral("rateMode"), 0},
                                              {QStringLiteral("quality"), 0},
                                              {QStringLiteral("profile"), stream == 0 ? 100 : 77},
                                              {QStringLiteral("smartStream"), false},
                                              {QStringLiteral("smartLevel"), 0}});
        }
        state.inf.insert(QStringLiteral("imaging_settings_osd_text_string"), device.name);
        state.settings.insert(QStringLiteral("audio/0"),
                              QJsonObject{{QStringLiteral("present"), 1}, {QStringLiteral("enabled"), 1}});
        state.settings.insert(QStringLiteral("ports/0"),
                              QJsonObject{{QStringLiteral("httpPort"), device.httpPort},
                                          {QStringLiteral("rtspPort"), device.rtspPort}});
        for (int stream = 0; stream < 3; ++stream)
            state.settings.insert(QStringLiteral("frameRate/%1").arg(stream),
                                  QJsonObject{{QStringLiteral("maxFrameRate"), stream == 0 ? 30 : 25}});
        // Runs after the camera defaults, so any key it sets that the inserts below also set is
        // replaced by them.
        SimRecorderHttp::seed(device, state.settings);
        // Picture values as a camera leaves the factory, so that the preview pages show something real.
        state.settings.insert(QStringLiteral("imagingSettings/0"),
                              QJsonObject{{QStringLiteral("brightness"), 50},
                                          {QStringLiteral("contrast"), 50},
                                          {QStringLiteral("saturation"), 50},
                                          {QStringLiteral("sharpness"), 50},
                                          {QStringLiteral("noiseReduction"), 50},
                                          {QStringLiteral("dnrLevel"), 50}});
        state.settings.insert(QStringLiteral("imagingConfig/0"),
                              QJsonObject{{QStringLiteral("powerFrequency"), 50},
                                          {QStringLiteral("iricrDayHour"), 6},
                                          {QStringLiteral("iricrNightHour"), 18},
                                          {QStringLiteral("d2nSensitivity"), 3},
                                          {QStringLiteral("n2dSensitivity"), 3}});
        state.settings.insert(QStringLiteral("enhancement/0"),
                              QJsonObject{{QStringLiteral("redGain"), 50},
                                          {QStringLiteral("blueGain"), 50},
                                          {QStringLiteral("wdrLevel"), 50},
                                          {QStringLiteral("hlcLevel"), 50},
                                          {QStringLiteral("defogIntensity"), 50},
                                          {QStringLiteral("deblurLevel"), 50}});
        state.settings.insert(QStringLiteral("whiteBalanceSchedule/0"), QJsonObject{});
        state.scene = QJsonObject{{QStringLiteral("sceneList"),
                                   QJsonArray{QStringLiteral("Standard"), QStringLiteral("Indoor"),
                                              QStringLiteral("Outdoor"), QStringLiteral("Backlight")}}};
        state.multiCamera =
            QJsonObject{{QStringLiteral("powerLineFrequency"), 50}, {QStringLiteral("currentScene"), 0}};
        // Applied last, so these values override the defaults above. Each value becomes text, for
        // example true gives "true" and 2 gives "2".
        const QJsonObject extra = http.value(QLatin1String("inf")).toObject();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            state.inf.insert(it.key(), it.value().toVariant().toString());
    }
}

// Serves the log, the configuration or a custom file as an octet stream, answering with a status
// reply when a custom file cannot be served.
SimHttpReply SimCameraHttp::fileReply(int device, DeviceActions::Id id, const QJsonObject& request)
{
    DeviceState& state = m_state[device];
    SimHttpReply reply;
    reply.contentType = "application/octet-stream";
    if (id == DeviceActions::Id::DownloadLog) {
        if (!state.logText.isEmpty()) {
            reply.body = state.logText;
        } else {
            // Built on the first download and kept, so later downloads return the same bytes.
            if (state.logDatabase.isEmpty())
                state.logDatabase = SimCameraLog::build(state.logSpec);
            reply.body = state.logDatabase;
        }
    } else if (id == DeviceActions::Id::DownloadConfig) {
        reply.body = state.configText;
    } else {
        const QString path = request.value(QLatin1String("path")).toString();
        // A path that climbs out of its folder is refused, as the camera's own file server does.
        if (path.split(QLatin1Char('/')).contains(QLatin1String("..")))
            return text("403 Forbidden", 403);
        // A missing type reads as 0, giving a key such as "0:/var/log/messages".
        const QString key =
            QString::number(request.value(QLatin1String("type")).toInt()) + QLatin1Char(':') + path;
        if (!state.customFiles.contains(key))
            return text("404 Not Found", 404);
        reply.body = state.customFiles.value(key);
    }
    // The reply is cut after that many bytes and the connection is closed, so the client sees a
    // truncated file.
    if (state.knobs.cutFileAfter >= 0) {
        reply.cutAfterBytes = state.knobs.cutFileAfter;
        reply.close = true;
    }
    return reply;
}

// Linear search: returns the first device with that address, or -1 when none matches.
int SimCameraHttp::deviceAt(const QString& address) const
{
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        if (m_fleet.devices[i].ip == address)
            return i;
    }
    return -1;
}

// A non-empty override, set by ModifyPasswordPlain or by a recorder user write, takes the place of
// the fleet password.
QString SimCameraHttp::password(int device) const
{
    return m_state[device].passwordOverride.isEmpty() ? m_fleet.devices[device].password
                                                      : m_state[device].passwordOverride;
}

bool SimCameraHttp::digestAllowed(int device, const SimHttpHead& head, bool& stale) const
{
    stale = false;
    // An absent or unparsable header gives an empty map, which means refused and not stale.
    const QMap<QByteArray, QByteArray> given =
        DigestAuth::parseParameters(head.headers.value("authorization"));
    if (given.isEmpty())
        return false;
    const SimDevice& sim = m_fleet.devices[device];
    DigestAuth::Challenge challenge;
    challenge.realm = kRealm;
    challenge.nonce = m_state[device].nonce;
    // The algorithm is taken from the client and defaults to MD5, although the challenge offers
    // SHA-256. Qop is used only when the client sent "auth".
    challenge.algorithm = given.value("algorithm", "MD5");
    challenge.qopAuth = given.value("qop") == "auth";
    // A wrong nonce is reported as stale, so authorize adds stale=true and the client may retry
    // with the current nonce.
    if (given.value("nonce") != challenge.nonce) {
        stale = true;
        return false;
    }
    // The uri must equal the request target exactly, including the query.
    if (given.value("realm") != kRealm || given.value("uri") != head.target ||
        given.value("username") != sim.user.toUtf8())
        return false;
    const QByteArray expected =
        DigestAuth::response(challenge, sim.user.toUtf8(), password(device).toUtf8(), head.method,
                             head.target, given.value("cnonce"), given.value("nc").toUInt(nullptr, 16));
    return expected == given.value("response");
}

bool SimCameraHttp::basicAllowed(int device, const SimHttpHead& head) const
{
    const QByteArray value = head.headers.value("authorization");
    // The scheme match is case-sensitive. The rest is decoded from Base64 and compared with
    // "user:password" in UTF-8.
    if (!value.startsWith("Basic "))
        return false;
    const SimDevice& sim = m_fleet.devices[device];
    return QByteArray::fromBase64(value.mid(6).trimmed()) ==
           (sim.user + QLatin1Char(':') + password(device)).toUtf8();
}

SimHttpReply SimCameraHttp::authorize(int device, const SimHttpHead& head) const
{
    const SimHttpKnobs& knobs = m_state[device].knobs;
    const bool ownProtocol = head.path == DeviceActions::kPath;
    bool stale = false;
    // An inactive device or the always401 knob refuses every request. The own protocol accepts
    // only Digest.
    const bool allowed = m_fleet.devices[device].active && !knobs.always401 &&
                         (digestAllowed(device, head, stale) || (!ownProtocol && basicAllowed(device, head)));
    SimHttpReply reply;
    // Status 0 means the request may go on. Any other status is the reply to send instead of
    // handling the request.
    reply.status = 0;
    // Always403 applies only after the credentials have passed.
    if (allowed && knobs.always403) {
        reply = text("403 Forbidden", 403);
    } else if (!allowed) {
        reply = text("401 Unauthorized", 401);
        QByteArray challenge = QByteArray("Digest realm=\"") + kRealm +
                               "\", qop=\"auth\", algorithm=SHA-256, nonce=\"" + m_state[device].nonce + '"';
        if (stale)
            challenge += ", stale=true";
        // The Digest challenge always comes first. The Basic one is added only outside the own
        // protocol.
        reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), challenge));
        if (!ownProtocol)
            reply.headers.append(
                qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"") + kRealm + '"'));
    }
    if (reply.status != 0)
        reply.close = head.contentLength > 0; // the unread body must not be taken for the next request
    return reply;
}

// Appends one entry per request to the device's record. Time and byte counts are stored as JSON
// doubles.
void SimCameraHttp::record(int device, const QByteArray& action, qint64 nowMs, qint64 bytes,
                           const QByteArray& sha256, const QJsonObject& options)
{
    QJsonArray& received = m_state[device].received;
    // At most 10000 entries per device are kept. Requests after that are not recorded.
    if (received.size() >= 10000)
        return;
    QJsonObject entry{{QStringLiteral("action"), QString::fromLatin1(action)},
                      {QStringLiteral("timeMs"), double(nowMs)},
                      {QStringLiteral("bytes"), double(bytes)},
                      {QStringLiteral("options"), options}};
    if (!sha256.isEmpty())
        entry.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256.toHex()));
    received.append(entry);
}

SimHttpReply SimCameraHttp::handle(int device, const SimHttpHead& head, const QByteArray& body,
                                   qint64 bodyBytes, const QByteArray& bodySha256, bool overTls, qint64 nowMs,
                                   const QByteArray& bodyPrefix)
{
    const QUrlQuery query = queryOf(head);
    QJsonObject options;
    // Options collect every query item except action and format, then the "options" header, then
    // the body's top-level keys.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first != QLatin1String("action") && item.first != QLatin1String("format"))
            options.insert(item.first, item.second);
    }
    if (head.headers.contains("options"))
        options.insert(QStringLiteral("optionsHeader"), QString::fromUtf8(head.headers.value("options")));
    const QJsonObject bodyObject = jsonOf(body);
    for (auto it = bodyObject.begin(); it != bodyObject.end(); ++it) {
        QJsonValue value = it.value();
        // A "password" key is dropped at the top level and from nested objects one level down.
        // Deeper levels are kept as they are.
        if (value.isObject()) {
            QJsonObject nested = value.toObject();
            nested.remove(QStringLiteral("password"));
            value = nested;
        }
        if (it.key() != QLatin1String("password"))
            options.insert(it.key(), value);
    }
    const QString action = query.queryItemValue(QStringLiteral("action"));
    // Recorded under the query's action, or under the path when there is none.
    record(device, action.isEmpty() ? head.path : action.toLatin1(), nowMs, bodyBytes, bodySha256, options);
    const bool ownProtocol = head.path == DeviceActions::kPath;
    const bool image = (ownProtocol && action == QLatin1String("set.system.upgrade")) ||
                       (overTls && head.path == "/update.cgi");
    // Only non-empty uploads are checked, and not when errorResult is set. A refusal replaces the
    // normal answer. Otherwise the request goes on to its route.
    if (image && bodyBytes > 0 && m_state[device].knobs.errorResult == 0) {
        const SimHttpReply refusal =
            takeImage(device, bodyPrefix.isEmpty() ? body.left(SimFirmwareImage::kHeaderSize) : bodyPrefix,
                      ownProtocol, nowMs);
        if (refusal.status != 0)
            return refusal;
    }
    if (ownProtocol)
        return ownAction(device, head, body);
    return cgiRoute(device, head, body, overTls);
}

SimHttpReply SimCameraHttp::ownAction(int device, const SimHttpHead& head, const QByteArray& body)
{
    using DeviceActions::Id;
    // An unknown target gets 404 before any knob is applied.
    const DeviceActions::Action* action = DeviceActions::fromTarget(head.target);
    if (!action)
        return text("404 Not Found", 404);
    DeviceState& state = m_state[device];
    const SimDevice& sim = m_fleet.devices[device];
    if (state.knobs.errorResult != 0 && action->id != Id::DeviceInfo)
        return json({{QStringLiteral("result"), state.knobs.errorResult}});
    // FailRead and failWrite each cover two actions and answer with result 1.
    const bool read = action->id == Id::GetVideo || action->id == Id::GetSettings;
    const bool write = action->id == Id::SetVideo || action->id == Id::SetSettings;
    if ((read && state.knobs.failRead) || (write && state.knobs.failWrite))
        return json({{QStringLiteral("result"), 1}});
    const QJsonObject request = jsonOf(body);
    QJsonObject reply{{QStringLiteral("result"), 0}};
    switch (action->id) {
    case Id::DeviceInfo:
        // A recorder that refuses the recorder library still serves the client library's port.
        reply.insert(QStringLiteral("protocol"),
                     SimRecorderHttp::loginRefused(sim) && head.localPort != SimRecorderHttp::clientPort(sim)
                         ? 0
                         : state.knobs.protocol);
        reply.insert(QStringLiteral("model"), sim.model);
        reply.insert(QStringLiteral("firmware"), state.firmware);
        reply.insert(QStringLiteral("interfaceVersion"), sim.interfaceVersion);
        reply.insert(QStringLiteral("serial"), sim.serial);
        reply.insert(QStringLiteral("name"), sim.name);
        reply.insert(QStringLiteral("updatePartCnt"), state.updatePartCnt);
        break;
    case Id::DownloadLog:
    case Id::DownloadConfig:
    case Id::DownloadCustom:
        return fileReply(device, action->id, request);
    case Id::GetVideo: {
        const int stream = request.value(QLatin1String("stream")).toInt();
        // Stream indexes outside 0 to streams-1 give result 1. For example, stream 2 is refused
        // when streams is 2.
        if (stream < 0 || stream >= state.knobs.streams)
            return json({{QStringLiteral("result"), 1}});
        const QString index = QString::number(stream);
        // The stored encoder values are merged with the profile values kept as text in inf.
        const QJsonObject kept = state.settings.value(QStringLiteral("video/") + index);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            reply.insert(it.key(), it.value());
        reply.insert(QStringLiteral("width"),
                     state.inf.value(QStringLiteral("media_profile_resolution_width_") + index).toInt());
        reply.insert(QStringLiteral("height"),
                     state.inf.value(QStringLiteral("media_profile_resolution_height_") + index).toInt());
        reply.insert(QStringLiteral("frameRate"),
                     state.inf.value(QStringLiteral("media_profile_framerate_") + index).toInt());
        reply.insert(QStringLiteral("codec"),
                     state.inf.value(QStringLiteral("media_profile_codec_") + index));
        reply.insert(QStringLiteral("enabled"),
                     state.inf.value(QStringLiteral("media_profile_enabled_") + index) == QLatin1String("1"));
        break;
    }
    case Id::SetVideo: {
        const int stream = request.value(QLatin1String("stream")).toInt();
        if (stream < 0 || stream >= state.knobs.streams)
            return json({{QStringLiteral("result"), 1}});
        const QString index = QString::number(stream);
        QJsonObject& kept = state.settings[QStringLiteral("video/") + index];
        // Each of these keys is copied from the request. A key missing from the request inserts an
        // undefined value, which QJsonObject removes from the kept object.
        for (const char* key :
             {"bitrate", "gop", "rateMode", "quality", "profile", "smartStream", "smartLevel"})
            kept.insert(QLatin1String(key), request.value(QLatin1String(key)));
        // Enabled defaults to true. A missing width, height or frame rate is stored as "0", and a
        // missing codec as empty text.
        state.inf.insert(QStringLiteral("media_profile_enabled_") + index,
                         request.value(QLatin1String("enabled")).toBool(true) ? QStringLiteral("1")
                                                                              : QStringLiteral("0"));
        state.inf.insert(QStringLiteral("media_profile_resolution_width_") + index,
                         QString::number(request.value(QLatin1String("width")).toInt()));
        state.inf.insert(QStringLiteral("media_profile_resolution_height_") + index,
                         QString::number(request.value(QLatin1String("height")).toInt()));
        state.inf.insert(QStringLiteral("media_profile_framerate_") + index,
                         QString::number(request.value(QLatin1String("frameRate")).toInt()));
        state.inf.insert(QStringLiteral("media_profile_codec_") + index,
                         request.value(QLatin1String("codec")).toString());
        break;
    }
    case Id::GetImaging:
        for (auto it = state.imaging.begin(); it != state.imaging.end(); ++it)
            reply.insert(it.key(), it.value());
        break;
    case Id::SetImaging:
        // The whole imaging object is replaced, not merged.
        state.imaging = request;
        break;
    case Id::GetDhcp:
        reply.insert(QStringLiteral("enabled"), state.dhcp);
        break;
    case Id::SetDhcp:
        state.dhcp = request.value(QLatin1String("enabled")).toBool();
        break;
    case Id::StreamUrl:
        reply.insert(QStringLiteral("url"), QStringLiteral("rtsp://%1:%2/stream%3")
                                                .arg(sim.ip)
                                                .arg(sim.rtspPort)
                                                .arg(request.value(QLatin1String("stream")).toInt()));
        break;
    case Id::Capabilities:
        reply.insert(QStringLiteral("fisheye"),
                     state.inf.value(QStringLiteral("system_fisheye_support")) == QLatin1String("1"));
        reply.insert(QStringLiteral("streams"), state.knobs.streams);
        reply.insert(QStringLiteral("eventStream"), !state.knobs.noEventStream);
        break;
    case Id::PasswordChallenge:
        // The same nonce that the digest challenges use.
        reply.insert(QStringLiteral("challenge"), QString::fromLatin1(state.nonce));
        reply.insert(QStringLiteral("keyId"), QStringLiteral("1"));
        break;
    case Id::ModifyPasswordPlain: {
        const QString next = request.value(QLatin1String("password")).toString();
        // The new password must have 1 to 63 characters. Otherwise the result is 1 and the
        // password is unchanged.
        if (next.isEmpty() || next.size() > 63)
            return json({{QStringLiteral("result"), 1}});
        state.passwordOverride = next;
        break;
    }
    case Id::SecurityQuestions: {
        QJsonArray questions;
        for (const SimQuestion& question : sim.questions) {
            // Questions with empty text are left out.
            if (!question.question.isEmpty())
                questions.append(QJsonObject{{QStringLiteral("type"), question.type},
                                             {QStringLiteral("question"), question.question}});
        }
        reply.insert(QStringLiteral("questions"), questions);
        break;
    }
    case Id::GetSettings:
    case Id::SetSettings: {
        // The group and channel form the key, for example group "ports" and channel 0 give
        // "ports/0". A missing channel reads as 0.
        const QString key = QStringLiteral("%1/%2")
                                .arg(request.value(QLatin1String("group")).toString())
                                .arg(request.value(QLatin1String("channel")).toInt());
        if (action->id == Id::GetSettings) {
            // An unknown key returns an empty object.
            reply.insert(QStringLiteral("values"), state.settings.value(key));
            break;
        }
        // The operator creates the group when it is missing, so writing to a new key adds it.
        QJsonObject& values = state.settings[key];
        const QJsonObject changes = request.value(QLatin1String("values")).toObject();
        // On a recorder, user writes go through writeUser, which may change passwordOverride. A
        // refusal gives result 1.
        if (sim.type == SimDevice::Type::Nvr && key == QLatin1String("recorderUsers/0")) {
            if (!SimRecorderHttp::writeUser(sim, values, changes, &state.passwordOverride))
                return json({{QStringLiteral("result"), 1}});
            break;
        }
        // Other groups are merged key by key, keeping keys the request does not name.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            values.insert(it.key(), it.value());
        break;
    }
    case Id::SetCameraAddresses:
        // The addresses are in the record of what the recorder received.
        if (sim.type != SimDevice::Type::Nvr)
            return json({{QStringLiteral("result"), 1}});
        break;
    // These actions answer result 0 without changing state. Count is listed so that the switch
    // names every enumerator.
    case Id::Reboot:
    case Id::Reset:
    case Id::Upgrade:
    case Id::UploadConfig:
    case Id::ModifyPassword:
    case Id::Count:
        break;
    }
    return json(reply);
}

// Answers "key=value" lines ended by CRLF, in the order given. An unknown key gives an empty
// value.
SimHttpReply SimCameraHttp::infReply(const QStringList& keys, int device) const
{
    QByteArray body;
    for (const QString& key : keys)
        body += key.toUtf8() + '=' + m_state[device].inf.value(key).toUtf8() + "\r\n";
    return text(body);
}

SimHttpReply SimCameraHttp::cgiRoute(int device, const SimHttpHead& head, const QByteArray& body,
                                     bool overTls)
{
    DeviceState& state = m_state[device];
    const QUrlQuery query = queryOf(head);
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    // Returns each inf key that starts with any of the prefixes, once and in inf's own order.
    const auto keysWith = [&state](const QStringList& prefixes) {
        QStringList keys;
        for (auto it = state.inf.constBegin(); it != state.inf.constEnd(); ++it) {
            for (const QString& prefix : prefixes) {
                if (it.key().startsWith(prefix)) {
                    keys.append(it.key());
                    break;
                }
            }
        }
        return keys;
    };
    // Stores every query item except action and format into inf under its own name.
    const auto storeQuery = [&state, &query] {
        for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
            if (item.first != QLatin1String("action") && item.first != QLatin1String("format"))
                state.inf.insert(item.first, item.second);
        }
    };
    // A missing parameter stores empty text under the key.
    const auto storeOne = [&state, &query](const char* parameter, const char* key) {
        state.inf.insert(QLatin1String(key),
                         query.queryItemValue(QLatin1String(parameter), QUrl::FullyDecoded));
    };

    if (head.path == "/sdk.cgi" && action == QLatin1String("get.camera.fisheye.mode"))
        return text("fishmount=" + state.inf.value(QStringLiteral("fishmount")).toUtf8() +
                    "\r\nfishdisplay=" + state.inf.value(QStringLiteral("fishdisplay")).toUtf8() + "\r\n");
    if (head.path == "/sdk.cgi" && action == QLatin1String("set.camera.fisheye.mode")) {
        // Only the keys present in the query are changed.
        for (const char* key : {"fishmount", "fishdisplay"}) {
            if (query.hasQueryItem(QLatin1String(key)))
                storeOne(key, key);
        }
        return text("OK");
    }
    if (head.path == "/cgi-bin/viewer/viewer.cgi") {
        if (action == QLatin1String("get.fishcorrect"))
            return infReply({QStringLiteral("fisheye_correct")}, device);
        if (action == QLatin1String("get.fishdisplay"))
            return infReply({QStringLiteral("fisheye_display")}, device);
        if (action == QLatin1String("get.fishmount"))
            return infReply({QStringLiteral("fisheye_mount")}, device);
        if (action == QLatin1String("get.model.general"))
            return infReply(
                {QStringLiteral("system_fisheye_support"), QStringLiteral("system_deviceinformation_model")},
                device);
        // The comma operator stores first and then returns the OK reply.
        if (action == QLatin1String("set.fishcorrect"))
            return storeOne("fishcorrectmodel", "fisheye_correct"), text("OK");
        if (action == QLatin1String("set.fishdisplay"))
            return storeOne("fishdisplaymodel", "fisheye_display"), text("OK");
        if (action == QLatin1String("set.fishmount"))
            return storeOne("fishinstallmodel", "fisheye_mount"), text("OK");
    }
    if (head.path == "/cgi-bin/operator/operator.cgi") {
        if (action == QLatin1String("get.fishvideo.advanced"))
            return infReply(keysWith({QStringLiteral("imaging_settings_osd")}), device);
        if (action == QLatin1String("get.fishvideo.general"))
            return infReply(
                keysWith({QStringLiteral("media_profile_"), QStringLiteral("system_deviceinformation_"),
                          QStringLiteral("rtsp_port")}),
                device);
        if (action == QLatin1String("set.fishvideo.advanced") ||
            action == QLatin1String("set.fishvideo.general"))
            return storeQuery(), text("OK");
        if (action == QLatin1String("set.video.general"))
            return state.video = jsonOf(body), json({{QStringLiteral("result"), 0}});
        if (action == QLatin1String("get.camera.scene.setting"))
            return json(state.scene);
        if (action == QLatin1String("get.multi.camera.setting"))
            return json(state.multiCamera);
        if (action == QLatin1String("set.multi.camera.setting")) {
            const QJsonObject changes = jsonOf(body);
            // Merged key by key into the multi-camera object, which settingsState exports as
            // "scene".
            for (auto it = changes.begin(); it != changes.end(); ++it)
                state.multiCamera.insert(it.key(), it.value());
            return json({{QStringLiteral("result"), 0}});
        }
    }
    if (head.path == "/cgi-bin/admin/admin.cgi") {
        if (action == QLatin1String("get.system.information"))
            return json({{QStringLiteral("updatePartCnt"), state.updatePartCnt},
                         {QStringLiteral("model"), m_fleet.devices[device].model},
                         {QStringLiteral("firmware"), state.firmware}});
        // Reset is answered only over TLS. Without TLS it falls through to 404.
        if (action == QLatin1String("set.system.reset") && overTls)
            return json({{QStringLiteral("result"), 0}});
    }
    // Both pages are answered OK over TLS only. Any other path or action gets 404.
    if (overTls && (head.path == "/vb.htm" || head.path == "/update.cgi"))
        return text("OK");
    return text("404 Not Found", 404);
}

SimHttpReply SimCameraHttp::takeImage(int device, const QByteArray& prefix, bool ownProtocol, qint64 nowMs)
{
    DeviceState& state = m_state[device];
    SimFirmwareImage::Header image;
    const bool parsed = SimFirmwareImage::parse(prefix, image);
    // With a platform set, an unparsable header or a different platform (compared without case) is
    // refused. With no platform set, every image passes.
    if (!state.knobs.platform.isEmpty() &&
        (!parsed || image.platform.compare(state.knobs.platform, Qt::CaseInsensitive) != 0)) {
        // The own protocol gets result 3 and the CGI pages get 400 "ERROR".
        return ownProtocol ? json({{QStringLiteral("result"), 3}}) : text("ERROR", 400);
    }
    // Only a parsed header changes the firmware version and starts the reboot window. An accepted
    // but unparsed image leaves both unchanged.
    if (parsed) {
        state.firmware = image.version;
        state.rebootUntilMs = nowMs + state.knobs.rebootMs;
        // The callback is optional and is told the new version and the reboot time.
        if (m_imageTaken)
            m_imageTaken(device, image.version, state.knobs.rebootMs);
    }
    SimHttpReply taken;
    taken.status = 0;
    return taken;
}

// Lists only devices with at least one recorded request, keyed by lower-case MAC.
QJsonObject SimCameraHttp::records() const
{
    QJsonObject out;
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        if (!m_state[i].received.isEmpty())
            out.insert(m_fleet.devices[i].macText().toLower(), m_state[i].received);
    }
    return out;
}

QJsonObject SimCameraHttp::settingsState() const
{
    QJsonObject out;
    for (int i = 0; i < m_fleet.devices.size(); ++i) {
        // Only cameras are exported. Recorders are skipped.
        if (m_fleet.devices[i].type != SimDevice::Type::Ipc)
            continue;
        const DeviceState& state = m_state[i];
        QJsonArray video;
        // One entry per configured stream, 2 or 3, joining the kept encoder values with the
        // profile text from inf.
        for (int stream = 0; stream < state.knobs.streams; ++stream) {
            const QString index = QString::number(stream);
            QJsonObject record = state.settings.value(QStringLiteral("video/") + index);
            record.insert(QStringLiteral("codec"),
                          state.inf.value(QStringLiteral("media_profile_codec_") + index));
            record.insert(QStringLiteral("width"),
                          state.inf.value(QStringLiteral("media_profile_resolution_width_") + index).toInt());
            record.insert(
                QStringLiteral("height"),
                state.inf.value(QStringLiteral("media_profile_resolution_height_") + index).toInt());
            record.insert(QStringLiteral("frameRate"),
                          state.inf.value(QStringLiteral("media_profile_framerate_") + index).toInt());
            record.insert(QStringLiteral("enabled"),
                          state.inf.value(QStringLiteral("media_profile_enabled_") + index) ==
                              QLatin1String("1"));
            video.append(record);
        }
        QJsonObject groups;
        // Every group except the video ones, which are already in the array above.
        for (auto it = state.settings.begin(); it != state.settings.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("video/")))
                groups.insert(it.key(), it.value());
        }
        // The "scene" field carries the multi-camera object, not the scene list.
        out.insert(m_fleet.devices[i].macText().toLower(),
                   QJsonObject{{QStringLiteral("video"), video},
                               {QStringLiteral("groups"), groups},
                               {QStringLiteral("scene"), state.multiCamera},
                               {QStringLiteral("dhcp"), state.dhcp}});
    }
    return out;
}
