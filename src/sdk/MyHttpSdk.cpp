/*
 * Implements the camera's HTTP CGI calls on top of HttpClient. Each public call builds a path and
 * query and sends it one of two ways. getData uses plain http with a Basic Authorization header
 * and the plain time-outs. getDataWithHeaders takes a full URL, a method, headers given as a JSON
 * object, and a body or a body file, and uses the header time-outs. Both pass the transport result
 * through classify, which maps it to an HttpSdkReply outcome. Callers that need values then parse
 * the reply body, in "inf" or JSON form, into out-parameters.
 */
#include "MyHttpSdk.h"

#include "HttpClient.h"
#include "InfReply.h"
#include "base/JsonText.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace {

constexpr char kUserAgent[] = "Kestrix Tools";
// 4 << 20 is 4194304 bytes, the cap on every reply body; a larger reply ends as an HttpClient
// error, which classify treats as a failure.
constexpr qint64 kMaxReply = 4 << 20;
// In the header form, finding any of these in the body refuses the reply even when the status is
// 200.
const char* const kRefusalTexts[] = {"401 Unauthorized", "404 Not Found", "403 Forbidden", "400 Bad Request"};

// Percent-encodes everything outside the unreserved characters, '&' and '=' included, so a key or
// value cannot split or add a pair.
QByteArray encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

// The plain routine accepts 200 and 301; the header routine 200 without a refusal text in the body.
// Both take a 401, or a body saying so, for a wrong password.
HttpSdkReply classify(const HttpResponse& response, bool headerForm)
{
    // Returned as constructed for a transport failure or a refusal; only the two later branches
    // set an outcome.
    HttpSdkReply reply;
    if (!response.ok()) {
        qDebug() << "getdata timeout" << httpErrorText(response.error);
        return reply;
    }
    // Checked before the refusal rules, so a wrong password is reported as such in both forms,
    // whether it shows in the status or only in the body.
    if (response.status == 401 || response.body.contains("401 Unauthorized")) {
        reply.outcome = HttpSdkReply::Outcome::WrongPassword;
        return reply;
    }
    // Worked cases: status 301 is refused only in the header form; 404 is refused in both forms;
    // 200 passes this test in both.
    bool refused = response.status != 200 && (headerForm || response.status != 301);
    // Adds refusals only in the header form. A status 200 whose body holds "404 Not Found" is
    // refused there but accepted by the plain routine.
    for (const char* text : kRefusalTexts)
        refused = refused || (headerForm && response.body.contains(text));
    if (refused) {
        qDebug() << "getdata statucode error:" << response.body;
        return reply;
    }
    reply.outcome = HttpSdkReply::Outcome::Ok;
    reply.body = response.body;
    return reply;
}

} // namespace

// Keeps the default Timeouts; the client is only referred to, so it must outlive this object.
MyHttpSdk::MyHttpSdk(HttpClient& client) : m_client(client) {}

MyHttpSdk::MyHttpSdk(HttpClient& client, Timeouts timeouts) : m_client(client), m_timeouts(timeouts) {}

// Sends through the process-wide client.
MyHttpSdk::MyHttpSdk() : m_client(HttpClient::shared()) {}

// Joins pairs with '&' only between them. Example: ("a b","x&y"), ("k","v") gives
// "a%20b=x%26y&k=v"; an empty list gives an empty array.
QByteArray MyHttpSdk::encodePairs(const QList<QPair<QString, QString>>& pairs)
{
    QByteArray out;
    for (const auto& pair : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += encoded(pair.first) + '=' + encoded(pair.second);
    }
    return out;
}

// The value is "Basic " followed by the Base64 of the UTF-8 text "user:password".
QByteArray MyHttpSdk::basicAuthorization(const QString& user, const QString& password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QByteArray MyHttpSdk::origin(const QString& scheme, const QString& address, int port) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(address);
    if (port > 0)
        url.setPort(port);
    return url.toEncoded();
}

// pathAndQuery is appended as given, so callers must encode their own values. Connect and
// inactivity both use plainMs.
HttpSdkReply MyHttpSdk::getData(const QString& user, const QString& password, const QString& address,
                                int port, const QByteArray& pathAndQuery) const
{
    HttpRequest request;
    request.url = origin(QStringLiteral("http"), address, port) + pathAndQuery;
    request.headers = {{"User-Agent", kUserAgent},
                       {"Connection", "Keep-Alive"},
                       {"Authorization", basicAuthorization(user, password)}};
    request.connectTimeoutMs = m_timeouts.plainMs;
    request.inactivityTimeoutMs = m_timeouts.plainMs;
    request.maxReplyBytes = kMaxReply;
    return classify(m_client.perform(request), false);
}

HttpSdkReply MyHttpSdk::getDataWithHeaders(const QByteArray& url, const QJsonObject& headers,
                                           const QByteArray& method, const QByteArray& body,
                                           const QString& bodyFile) const
{
    HttpRequest request;
    // Header values holding a line break stop the call before anything is sent.
    if (!headerRequest(url, headers, method, request))
        return {};
    request.body = body;
    // When set, the file replaces the body as the request's payload.
    request.bodyFile = bodyFile;
    return classify(m_client.perform(request), true);
}

// Content-Type comes first, then the caller's headers in the JSON object's key order. A caller's
// own Content-Type is appended, not substituted. Values that are not strings go through QVariant's
// text conversion. On false the request is left half filled and callers drop it.
bool MyHttpSdk::headerRequest(const QByteArray& url, const QJsonObject& headers, const QByteArray& method,
                              HttpRequest& request) const
{
    request.method = method;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QByteArray value = it.value().toVariant().toString().toUtf8();
        // A header value cannot hold a line break; one would start a header of the sender's choice.
        if (value.contains('\r') || value.contains('\n'))
            return false;
        request.headers.append(qMakePair(it.key().toUtf8(), value));
    }
    request.connectTimeoutMs = m_timeouts.headerMs;
    request.inactivityTimeoutMs = m_timeouts.headerMs;
    request.maxReplyBytes = kMaxReply;
    return true;
}

// The reply is returned whatever happened, so the caller checks its outcome. value is empty when
// the key is missing or the body is empty.
HttpSdkReply MyHttpSdk::getInfValue(const QString& user, const QString& password, const QString& address,
                                    int port, const QByteArray& target, const char* key, QString& value) const
{
    HttpSdkReply reply = getData(user, password, address, port, target);
    value = InfReply::parse(reply.body).value(QLatin1String(key));
    return reply;
}

// True only when the reply is Ok and both numbers parse. replyOut, when given, lets the caller
// tell a wrong password from a malformed reply.
bool MyHttpSdk::getFisheyeMode(const QString& user, const QString& password, const QString& address, int port,
                               int channel, int& mount, int& display, HttpSdkReply* replyOut) const
{
    HttpSdkReply reply =
        getData(user, password, address, port,
                "/sdk.cgi?action=get.camera.fisheye.mode&chnid=" + QByteArray::number(channel));
    if (replyOut)
        *replyOut = reply;
    return reply.ok() && InfReply::parseFisheyeMode(reply.body, mount, display);
}

HttpSdkReply MyHttpSdk::setFisheyeMode(const QString& user, const QString& password, const QString& address,
                                       int port, int channel, int mount, int display) const
{
    QByteArray target = "/sdk.cgi?action=set.camera.fisheye.mode&chnid=" + QByteArray::number(channel);
    // A negative value leaves its parameter out. Example: channel 1, mount 2, display -1 gives
    // "...&chnid=1&fishmount=2".
    if (mount >= 0)
        target += "&fishmount=" + QByteArray::number(mount);
    if (display >= 0)
        target += "&fishdisplay=" + QByteArray::number(display);
    return getData(user, password, address, port, target);
}

HttpSdkReply MyHttpSdk::getFisheyeOsd(const QString& user, const QString& password, const QString& address,
                                      int port, QMap<QString, QString>& keys) const
{
    HttpSdkReply reply = getData(user, password, address, port,
                                 "/cgi-bin/operator/operator.cgi?action=get.fishvideo.advanced&format=inf");
    // keys is replaced every time, and is left empty when the request failed.
    keys = InfReply::parse(reply.body);
    return reply;
}

HttpSdkReply MyHttpSdk::setFisheyeOsd(const QString& user, const QString& password, const QString& address,
                                      int port, const QList<QPair<QString, QString>>& keys) const
{
    // Keys and values are encoded, so any text can be sent.
    return getData(user, password, address, port,
                   "/cgi-bin/operator/operator.cgi?action=set.fishvideo.advanced&" + encodePairs(keys));
}

HttpSdkReply MyHttpSdk::getFisheyeCorrection(const QString& user, const QString& password,
                                             const QString& address, int port, QString& value) const
{
    return getInfValue(user, password, address, port,
                       "/cgi-bin/viewer/viewer.cgi?action=get.fishcorrect&format=inf", "fisheye_correct",
                       value);
}

HttpSdkReply MyHttpSdk::setFisheyeCorrection(const QString& user, const QString& password,
                                             const QString& address, int port, int model) const
{
    return getData(user, password, address, port,
                   "/cgi-bin/viewer/viewer.cgi?action=set.fishcorrect&fishcorrectmodel=" +
                       QByteArray::number(model));
}

HttpSdkReply MyHttpSdk::getFisheyeDisplay(const QString& user, const QString& password,
                                          const QString& address, int port, QString& value) const
{
    return getInfValue(user, password, address, port,
                       "/cgi-bin/viewer/viewer.cgi?action=get.fishdisplay&format=inf", "fisheye_display",
                       value);
}

HttpSdkReply MyHttpSdk::setFisheyeDisplay(const QString& user, const QString& password,
                                          const QString& address, int port, int model) const
{
    return getData(user, password, address, port,
                   "/cgi-bin/viewer/viewer.cgi?action=set.fishdisplay&fishdisplaymodel=" +
                       QByteArray::number(model));
}

HttpSdkReply MyHttpSdk::getFisheyeMount(const QString& user, const QString& password, const QString& address,
                                        int port, QString& value) const
{
    return getInfValue(user, password, address, port,
                       "/cgi-bin/viewer/viewer.cgi?action=get.fishmount&format=inf", "fisheye_mount", value);
}

HttpSdkReply MyHttpSdk::setFisheyeMount(const QString& user, const QString& password, const QString& address,
                                        int port, int model) const
{
    return getData(user, password, address, port,
                   "/cgi-bin/viewer/viewer.cgi?action=set.fishmount&fishinstallmodel=" +
                       QByteArray::number(model));
}

HttpSdkReply MyHttpSdk::getModelCapabilities(const QString& user, const QString& password,
                                             const QString& address, int port, int& fisheyeSupport) const
{
    HttpSdkReply reply = getData(user, password, address, port,
                                 "/cgi-bin/viewer/viewer.cgi?action=get.model.general&format=inf");
    bool ok = false;
    // A missing key gives an empty string, which fails toInt, so -1 stands for absent or not a
    // number.
    fisheyeSupport = InfReply::parse(reply.body).value(QStringLiteral("system_fisheye_support")).toInt(&ok);
    if (!ok)
        fisheyeSupport = -1;
    return reply;
}

HttpSdkReply MyHttpSdk::getFisheyeStreams(const QString& user, const QString& password,
                                          const QString& address, int port,
                                          QMap<QString, QString>& keys) const
{
    HttpSdkReply reply = getData(user, password, address, port,
                                 "/cgi-bin/operator/operator.cgi?action=get.fishvideo.general&format=inf");
    keys = InfReply::parse(reply.body);
    return reply;
}

HttpSdkReply MyHttpSdk::setFisheyeStreams(const QString& user, const QString& password,
                                          const QString& address, int port,
                                          const QList<QPair<QString, QString>>& keys) const
{
    return getData(user, password, address, port,
                   "/cgi-bin/operator/operator.cgi?action=set.fishvideo.general&" + encodePairs(keys));
}

HttpSdkReply MyHttpSdk::getSystemInformation(const QString& user, const QString& password,
                                             const QString& address, int port, int& updatePartCount) const
{
    HttpSdkReply reply = getData(user, password, address, port,
                                 "/cgi-bin/admin/admin.cgi?action=get.system.information&format=json");
    QJsonObject information;
    JsonText::parseObject(reply.body, information);
    const QJsonValue count = information.value(QLatin1String("updatePartCnt"));
    // Only a JSON number counts; an absent key or a value of any other type gives -1.
    updatePartCount = count.isDouble() ? count.toInt() : -1;
    return reply;
}

HttpSdkReply MyHttpSdk::resetOverHttps(const QString& user, const QString& password, const QString& address,
                                       const QString& options) const
{
    // Port 0 means 443. Credentials and options travel as headers, so both get the line-break
    // check; "options" becomes a header of that name.
    return getDataWithHeaders(origin(QStringLiteral("https"), address, 0) +
                                  "/cgi-bin/admin/admin.cgi?action=set.system.reset&format=json",
                              QJsonObject{{QStringLiteral("Authorization"),
                                           QString::fromLatin1(basicAuthorization(user, password))},
                                          {QStringLiteral("options"), options}});
}

HttpSdkReply MyHttpSdk::prepareUpgrade(const QString& user, const QString& password, const QString& address,
                                       int keepConfig) const
{
    // A negative keepConfig leaves the flag out, and the trailing '&' stays either way. Example: 1
    // gives "/vb.htm?language=ie&keepconfig=1&".
    QByteArray target = "/vb.htm?language=ie&";
    if (keepConfig >= 0)
        target += "keepconfig=" + QByteArray::number(keepConfig) + '&';
    return getDataWithHeaders(origin(QStringLiteral("https"), address, 0) + target,
                              QJsonObject{{QStringLiteral("Authorization"),
                                           QString::fromLatin1(basicAuthorization(user, password))}});
}

HttpSdkReply MyHttpSdk::uploadUpgrade(const QString& user, const QString& password, const QString& address,
                                      const QString& filePath, const UploadProgress& progress,
                                      const std::atomic_bool* cancel) const
{
    HttpRequest request;
    // Built here rather than through getDataWithHeaders, because progress and cancel can only be
    // set on the request itself. The file streams from disk, and the inactivity time-out lets a
    // long upload run as long as bytes keep moving.
    if (!headerRequest(origin(QStringLiteral("https"), address, 0) + "/update.cgi",
                       QJsonObject{{QStringLiteral("Authorization"),
                                    QString::fromLatin1(basicAuthorization(user, password))}},
                       "POST", request))
        return {};
    request.bodyFile = filePath;
    // Called on the client's thread, not the caller's.
    request.uploadProgress = progress;
    request.cancel = cancel;
    return classify(m_client.perform(request), true);
}

HttpSdkReply MyHttpSdk::jsonRequest(const QString& user, const QString& password, const QString& address,
                                    int port, const QByteArray& action, const QByteArray& method,
                                    const QJsonObject& body) const
{
    // action is appended unencoded. A GET sends no body, and other methods send the object as
    // compact JSON. Example: "set.video.general" gives
    // ".../operator.cgi?action=set.video.general&format=json".
    return getDataWithHeaders(
        origin(QStringLiteral("http"), address, port) + "/cgi-bin/operator/operator.cgi?action=" + action +
            "&format=json",
        QJsonObject{
            {QStringLiteral("Authorization"), QString::fromLatin1(basicAuthorization(user, password))}},
        method, method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
}

HttpSdkReply MyHttpSdk::setVideoGeneral(const QString& user, const QString& password, const QString& address,
                                        const QJsonObject& streamList) const
{
    // Port 0 means the default http port.
    return jsonRequest(user, password, address, 0, "set.video.general", "POST",
                       QJsonObject{{QStringLiteral("streamList"), streamList}});
}

HttpSdkReply MyHttpSdk::getSceneSetting(const QString& user, const QString& password, const QString& address,
                                        int port) const
{
    // The JSON body is handed back unparsed, for the caller to read.
    return getData(user, password, address, port,
                   "/cgi-bin/operator/operator.cgi?action=get.camera.scene.setting&format=json");
}

HttpSdkReply MyHttpSdk::getMultiCameraSetting(const QString& user, const QString& password,
                                              const QString& address, int port) const
{
    return getData(user, password, address, port,
                   "/cgi-bin/operator/operator.cgi?action=get.multi.camera.setting&format=json");
}

HttpSdkReply MyHttpSdk::setMultiCameraSetting(const QString& user, const QString& password,
                                              const QString& address, int port,
                                              const QJsonObject& settings) const
{
    // Sent as a POST with the settings object as the whole JSON body.
    return jsonRequest(user, password, address, port, "set.multi.camera.setting", "POST", settings);
}
