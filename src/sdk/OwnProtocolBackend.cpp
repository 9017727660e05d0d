#include "OwnProtocolBackend.h"

#include "DeviceActions.h"
#include "DeviceReply.h"
#include "DigestSession.h"
#include "base/WholeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

using DeviceActions::Id;

// Replies are small JSON documents, except the files a camera hands over (logs, configuration).
constexpr qint64 kMaxJsonReply = 1 << 20;
constexpr qint64 kMaxFileReply = 256ll << 20;

QByteArray originOf(const CameraEndpoint& endpoint)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(endpoint.address);
    url.setPort(endpoint.port);
    return url.toEncoded();
}

class OwnProtocolSession final : public CameraSession
{
public:
    OwnProtocolSession(HttpClient& client, const CameraEndpoint& endpoint, const QString& user,
                       const QString& password, OwnProtocolBackend::Timeouts timeouts)
        : m_digest(client, originOf(endpoint), user.toUtf8(), password.toUtf8(),
                   DeviceActions::target(Id::DeviceInfo)),
          m_credentials{user, password}, m_timeouts(timeouts)
    {}

    // The device's answer to the first signed request decides the login.
    CameraLoginError login()
    {
        HttpResponse response;
        QJsonObject reply;
        const int result = call(Id::DeviceInfo, {}, reply, &response);
        if (response.error == HttpResponse::Error::ConnectFailed ||
            response.error == HttpResponse::Error::TimedOut)
            return CameraLoginError::Unreachable;
        if (response.status == 401)
            return CameraLoginError::BadCredentials;
        if (response.status == 403)
            return CameraLoginError::NoPermission;
        if (result != kCameraOk ||
            reply.value(QLatin1String("protocol")).toInt() != DeviceActions::kProtocolRevision)
            return CameraLoginError::Unsupported;
        m_info.model = reply.value(QLatin1String("model")).toString();
        m_info.firmware = reply.value(QLatin1String("firmware")).toString();
        m_info.interfaceVersion = reply.value(QLatin1String("interfaceVersion")).toString();
        m_info.serial = reply.value(QLatin1String("serial")).toString();
        m_info.name = reply.value(QLatin1String("name")).toString();
        m_info.updatePartCount = reply.value(QLatin1String("updatePartCnt")).toInt();
        return CameraLoginError::None;
    }

    CameraSystemInfo systemInfo() const override { return m_info; }

    int reboot() override { return call(Id::Reboot, QJsonObject{}); }

    int reset(bool keepNetwork, bool keepUsers) override
    {
        return call(Id::Reset, QJsonObject{{QStringLiteral("keepNetwork"), keepNetwork},
                                           {QStringLiteral("keepUsers"), keepUsers}});
    }

    int upgrade(const QString& filePath, bool keepConfiguration,
                const std::function<void(qint64, qint64)>& progress, const std::atomic_bool* cancel) override
    {
        HttpRequest request = requestFor(Id::Upgrade, keepConfiguration ? "&keepconfig=1" : "&keepconfig=0");
        request.bodyFile = filePath;
        request.uploadProgress = progress;
        request.cancel = cancel;
        const int result = DeviceReply::parse(send(request));
        m_acceptedImage = result == kCameraOk ? imageIdentity(filePath) : QString();
        return result;
    }

    int upgradeKernel(const QString& filePath) override
    {
        if (!m_acceptedImage.isEmpty() && m_acceptedImage == imageIdentity(filePath))
            return kCameraOk;
        return upgrade(filePath, true, nullptr, nullptr);
    }

    int uploadConfiguration(const QString& filePath) override
    {
        HttpRequest request = requestFor(Id::UploadConfig);
        request.bodyFile = filePath;
        return DeviceReply::parse(send(request));
    }

    int setCameraAddresses(const QString& addresses, int firstChannel, int port) override
    {
        return call(Id::SetCameraAddresses, QJsonObject{{QStringLiteral("addresses"), addresses},
                                                        {QStringLiteral("firstChannel"), firstChannel},
                                                        {QStringLiteral("port"), port}});
    }

    int download(CameraFileKind kind, int customType, const QString& remotePath,
                 const QString& localPath) override
    {
        const Id id = kind == CameraFileKind::Log             ? Id::DownloadLog
                      : kind == CameraFileKind::Configuration ? Id::DownloadConfig
                                                              : Id::DownloadCustom;
        HttpRequest request = requestFor(id);
        request.maxReplyBytes = kMaxFileReply;
        if (kind == CameraFileKind::Custom)
            request.body = QJsonDocument(QJsonObject{{QStringLiteral("type"), customType},
                                                     {QStringLiteral("path"), remotePath}})
                               .toJson(QJsonDocument::Compact);
        const HttpResponse response = send(request);
        if (!response.ok())
            return response.error == HttpResponse::Error::Cancelled ? kCameraCancelled : kCameraUnreachable;
        // A device that answers a file request with a JSON result refuses it; that answer is no file.
        if (response.status != 200 || response.headers.value("content-type").startsWith("application/json"))
            return kCameraRefused;
        // A failed download never reaches the file: an earlier copy under the name stays whole.
        return WholeFile::write(localPath, response.body) ? kCameraOk : kCameraFailed;
    }

    int videoStream(int stream, CameraVideoStream& out) override
    {
        QJsonObject reply;
        const int result = call(Id::GetVideo, QJsonObject{{QStringLiteral("stream"), stream}}, reply);
        if (result != kCameraOk)
            return result;
        out.stream = stream;
        out.enabled = reply.value(QLatin1String("enabled")).toBool(true);
        out.codec = reply.value(QLatin1String("codec")).toString();
        out.width = reply.value(QLatin1String("width")).toInt();
        out.height = reply.value(QLatin1String("height")).toInt();
        out.frameRate = reply.value(QLatin1String("frameRate")).toInt();
        out.bitrate = reply.value(QLatin1String("bitrate")).toInt();
        out.gop = reply.value(QLatin1String("gop")).toInt();
        out.rateMode = reply.value(QLatin1String("rateMode")).toInt();
        out.quality = reply.value(QLatin1String("quality")).toInt();
        out.profile = reply.value(QLatin1String("profile")).toInt();
        out.smartStream = reply.value(QLatin1String("smartStream")).toBool();
        out.smartLevel = reply.value(QLatin1String("smartLevel")).toInt();
        return kCameraOk;
    }

    int setVideoStream(const CameraVideoStream& s) override
    {
        return call(Id::SetVideo, QJsonObject{{QStringLiteral("stream"), s.stream},
                                              {QStringLiteral("enabled"), s.enabled},
                                              {QStringLiteral("codec"), s.codec},
                                              {QStringLiteral("width"), s.width},
                                              {QStringLiteral("height"), s.height},
                                              {QStringLiteral("frameRate"), s.frameRate},
                                              {QStringLiteral("bitrate"), s.bitrate},
                                              {QStringLiteral("gop"), s.gop},
                                              {QStringLiteral("rateMode"), s.rateMode},
                                              {QStringLiteral("quality"), s.quality},
                                              {QStringLiteral("profile"), s.profile},
                                              {QStringLiteral("smartStream"), s.smartStream},
                                              {QStringLiteral("smartLevel"), s.smartLevel}});
    }

    int imaging(QJsonObject& out) override { return call(Id::GetImaging, {}, out); }
    int setImaging(const QJsonObject& settings) override { return call(Id::SetImaging, settings); }

    int dhcp(bool& enabled) override
    {
        QJsonObject reply;
        const int result = call(Id::GetDhcp, {}, reply);
        enabled = reply.value(QLatin1String("enabled")).toBool();
        return result;
    }

    int setDhcp(bool enabled) override
    {
        return call(Id::SetDhcp, QJsonObject{{QStringLiteral("enabled"), enabled}});
    }

    int streamAddress(int stream, QString& url) override
    {
        QJsonObject reply;
        const int result = call(Id::StreamUrl, QJsonObject{{QStringLiteral("stream"), stream}}, reply);
        url = reply.value(QLatin1String("url")).toString();
        return result;
    }

    CameraCredentials credentials() const override { return m_credentials; }

    int capabilities(QJsonObject& out) override { return call(Id::Capabilities, {}, out); }

    int settings(CameraSettingsGroup group, int channel, QJsonObject& out) override
    {
        QJsonObject reply;
        const int result = call(Id::GetSettings, settingsRequest(group, channel), reply);
        out = reply.value(QLatin1String("values")).toObject();
        return result;
    }

    int setSettings(CameraSettingsGroup group, int channel, const QJsonObject& values) override
    {
        QJsonObject request = settingsRequest(group, channel);
        request.insert(QStringLiteral("values"), values);
        return call(Id::SetSettings, request);
    }

    int passwordChallenge(const QString& user, QByteArray& challenge, quint64& keyId) override
    {
        QJsonObject reply;
        const int result = call(Id::PasswordChallenge, QJsonObject{{QStringLiteral("user"), user}}, reply);
        challenge = reply.value(QLatin1String("challenge")).toString().toLatin1();
        keyId = reply.value(QLatin1String("keyId")).toString().toULongLong();
        return result;
    }

    int changePassword(const QString& user, const QByteArray& protectedPassword, quint64 keyId) override
    {
        return call(Id::ModifyPassword,
                    QJsonObject{{QStringLiteral("user"), user},
                                {QStringLiteral("password"), QString::fromLatin1(protectedPassword)},
                                {QStringLiteral("keyId"), QString::number(keyId)}});
    }

    int changePasswordPlain(const QString& user, const QString& newPassword) override
    {
        return call(Id::ModifyPasswordPlain,
                    QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("password"), newPassword}});
    }

    int securityQuestions(QList<CameraSecurityQuestion>& out) override
    {
        QJsonObject reply;
        const int result = call(Id::SecurityQuestions, {}, reply);
        for (const QJsonValue value : reply.value(QLatin1String("questions")).toArray())
            out.append(CameraSecurityQuestion{value.toObject().value(QLatin1String("type")).toInt(),
                                              value.toObject().value(QLatin1String("question")).toString()});
        return result;
    }

private:
    HttpRequest requestFor(Id id, const QByteArray& extraQuery = {}) const
    {
        HttpRequest request;
        const DeviceActions::Action& action = DeviceActions::action(id);
        request.method = action.body == DeviceActions::Body::None ? "GET" : "POST";
        request.url = DeviceActions::target(id) + extraQuery;
        request.connectTimeoutMs = m_timeouts.connectMs;
        request.inactivityTimeoutMs = m_timeouts.inactivityMs;
        request.maxReplyBytes = kMaxJsonReply;
        const char* type =
            action.body == DeviceActions::Body::File ? "application/octet-stream" : "application/json";
        if (action.body != DeviceActions::Body::None)
            request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(type)));
        return request;
    }

    // The same path, size and modification time: the same image.
    static QString imageIdentity(const QString& filePath)
    {
        const QFileInfo info(filePath);
        return info.exists() ? QStringLiteral("%1|%2|%3")
                                   .arg(info.absoluteFilePath())
                                   .arg(info.size())
                                   .arg(info.lastModified().toMSecsSinceEpoch())
                             : QString();
    }

    static QJsonObject settingsRequest(CameraSettingsGroup group, int channel)
    {
        return QJsonObject{
            {QStringLiteral("group"), QLatin1String(DeviceActions::kSettingsGroups[int(group)])},
            {QStringLiteral("channel"), channel}};
    }

    HttpResponse send(const HttpRequest& request) { return m_digest.send(request); }

    int call(Id id, const QJsonObject& body, QJsonObject& reply, HttpResponse* responseOut = nullptr)
    {
        HttpRequest request = requestFor(id);
        if (DeviceActions::action(id).body == DeviceActions::Body::Json)
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const HttpResponse response = send(request);
        if (responseOut)
            *responseOut = response;
        return DeviceReply::parse(response, &reply);
    }

    int call(Id id, const QJsonObject& body)
    {
        QJsonObject ignored;
        return call(id, body, ignored);
    }

    DigestSession m_digest;
    const CameraCredentials m_credentials;
    OwnProtocolBackend::Timeouts m_timeouts;
    CameraSystemInfo m_info;
    QString m_acceptedImage; // the image this session last uploaded successfully
};

} // namespace

OwnProtocolBackend::OwnProtocolBackend(HttpClient& client) : m_client(client) {}

OwnProtocolBackend::OwnProtocolBackend(HttpClient& client, Timeouts timeouts)
    : m_client(client), m_timeouts(timeouts)
{}

std::shared_ptr<CameraSession> OwnProtocolBackend::open(const CameraEndpoint& endpoint, const QString& user,
                                                        const QString& password, CameraLoginError& error)
{
    auto session = std::make_shared<OwnProtocolSession>(m_client, endpoint, user, password, m_timeouts);
    error = session->login();
    if (error != CameraLoginError::None)
        return nullptr;
    return session;
}
