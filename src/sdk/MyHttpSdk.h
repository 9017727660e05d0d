#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class HttpClient;
struct HttpRequest;

// The answer of one CGI request. Time-outs and refused statuses leave the body empty; a wrong password
// is told apart so that callers can say so.
struct HttpSdkReply
{
    enum class Outcome
    {
        Ok,
        Empty,
        WrongPassword
    };
    Outcome outcome = Outcome::Empty;
    QByteArray body;

    bool ok() const { return outcome == Outcome::Ok; }
    bool wrongPassword() const { return outcome == Outcome::WrongPassword; }
};

// The cameras' HTTP CGI interface: one operation per CGI action. Every call blocks its caller until the
// reply or the time-out and may run on any thread. Credentials travel in an Authorization header and
// every value is percent-encoded, so a password or a text holding "@", "/", "&" or "=" stays one value
// sent to the right host.
class MyHttpSdk
{
public:
    struct Timeouts
    {
        int plainMs = 5000;
        int headerMs = 6000;
    };

    explicit MyHttpSdk(HttpClient& client);
    MyHttpSdk(HttpClient& client, Timeouts timeouts);
    MyHttpSdk();

    // The plain request routine: GET on the camera's HTTP port; 200 and 301 are accepted.
    HttpSdkReply getData(const QString& user, const QString& password, const QString& address, int port,
                         const QByteArray& pathAndQuery) const;
    // The header request routine: every member of headers becomes a request header of the same name; a
    // 200 whose body holds none of the refusal texts is success.
    HttpSdkReply getDataWithHeaders(const QByteArray& url, const QJsonObject& headers,
                                    const QByteArray& method = "GET", const QByteArray& body = {},
                                    const QString& bodyFile = {}) const;

    // Fisheye modes; the set forms send only the values that are not negative.
    bool getFisheyeMode(const QString& user, const QString& password, const QString& address, int port,
                        int channel, int& mount, int& display, HttpSdkReply* reply = nullptr) const;
    HttpSdkReply setFisheyeMode(const QString& user, const QString& password, const QString& address,
                                int port, int channel, int mount, int display) const;
    HttpSdkReply getFisheyeOsd(const QString& user, const QString& password, const QString& address, int port,
                               QMap<QString, QString>& keys) const;
    HttpSdkReply setFisheyeOsd(const QString& user, const QString& password, const QString& address, int port,
                               const QList<QPair<QString, QString>>& keys) const;
    HttpSdkReply getFisheyeCorrection(const QString& user, const QString& password, const QString& address,
                                      int port, QString& value) const;
    HttpSdkReply setFisheyeCorrection(const QString& user, const QString& password, const QString& address,
                                      int port, int model) const;
    HttpSdkReply getFisheyeDisplay(const QString& user, const QString& password, const QString& address,
                                   int port, QString& value) const;
    HttpSdkReply setFisheyeDisplay(const QString& user, const QString& password, const QString& address,
                                   int port, int model) const;
    HttpSdkReply getFisheyeMount(const QString& user, const QString& password, const QString& address,
                                 int port, QString& value) const;
    HttpSdkReply setFisheyeMount(const QString& user, const QString& password, const QString& address,
                                 int port, int model) const;
    // "system_fisheye_support" as an integer (-1 when missing).
    HttpSdkReply getModelCapabilities(const QString& user, const QString& password, const QString& address,
                                      int port, int& fisheyeSupport) const;
    HttpSdkReply getFisheyeStreams(const QString& user, const QString& password, const QString& address,
                                   int port, QMap<QString, QString>& keys) const;
    HttpSdkReply setFisheyeStreams(const QString& user, const QString& password, const QString& address,
                                   int port, const QList<QPair<QString, QString>>& keys) const;
    // "updatePartCnt" of the system information (-1 when missing).
    HttpSdkReply getSystemInformation(const QString& user, const QString& password, const QString& address,
                                      int port, int& updatePartCount) const;

    // The HTTPS operations of the upgrade and reset pages (header routine, Basic authorization).
    HttpSdkReply resetOverHttps(const QString& user, const QString& password, const QString& address,
                                const QString& options) const;
    HttpSdkReply prepareUpgrade(const QString& user, const QString& password, const QString& address,
                                int keepConfig) const; // keepConfig < 0: without the parameter
    // progress is called with the bytes sent of the file's size on the HTTP client's thread; a set
    // cancel flag ends the upload.
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
    HttpSdkReply uploadUpgrade(const QString& user, const QString& password, const QString& address,
                               const QString& filePath, const UploadProgress& progress = {},
                               const std::atomic_bool* cancel = nullptr) const;

    // JSON operations of the stream, preview and scene pages on the camera's HTTP port.
    HttpSdkReply setVideoGeneral(const QString& user, const QString& password, const QString& address,
                                 const QJsonObject& streamList) const;
    // The scene operations go to the port the device record carries: a camera whose web server was moved
    // off port 80 is still reached.
    HttpSdkReply getSceneSetting(const QString& user, const QString& password, const QString& address,
                                 int port) const;
    HttpSdkReply getMultiCameraSetting(const QString& user, const QString& password, const QString& address,
                                       int port) const;
    HttpSdkReply setMultiCameraSetting(const QString& user, const QString& password, const QString& address,
                                       int port, const QJsonObject& settings) const;

    // "key=value" pairs joined by "&", each part percent-encoded.
    static QByteArray encodePairs(const QList<QPair<QString, QString>>& pairs);
    static QByteArray basicAuthorization(const QString& user, const QString& password);

private:
    // The request of the header routine; false when a header value holds a line break.
    bool headerRequest(const QByteArray& url, const QJsonObject& headers, const QByteArray& method,
                       HttpRequest& request) const;
    HttpSdkReply getInfValue(const QString& user, const QString& password, const QString& address, int port,
                             const QByteArray& target, const char* key, QString& value) const;
    QByteArray origin(const QString& scheme, const QString& address, int port) const;
    HttpSdkReply jsonRequest(const QString& user, const QString& password, const QString& address, int port,
                             const QByteArray& action, const QByteArray& method,
                             const QJsonObject& body) const;

    HttpClient& m_client;
    Timeouts m_timeouts;
};
