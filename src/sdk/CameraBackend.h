#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// What the camera library needs from a camera, free of any wire detail: our own protocol is the first
// backend; others (for cameras of other makers) implement the same two interfaces.

struct CameraEndpoint
{
    QString address;
    int port = 80; // the port the device record carries (HTTP)
    int httpsPort = 443;
};

enum class CameraLoginError
{
    None,
    Unreachable,  // nothing answers at the address
    NoPermission, // the user exists but may not do this
    BadCredentials,
    Unsupported // answers, but not in a way this backend speaks
};

// Codes an operation returns: 0 success, a positive device refusal (policy results of a password
// change), or one of these.
enum CameraResult
{
    kCameraOk = 0,
    kCameraFailed = -1,
    kCameraUnreachable = -2,
    kCameraRefused = -3, // the device answered with an error result
    kCameraCancelled = -4
};

struct CameraSystemInfo
{
    QString model;
    QString firmware;
    QString interfaceVersion;
    QString serial;
    QString name;
    int updatePartCount = 0;
};

struct CameraVideoStream
{
    int stream = 0;
    bool enabled = true;
    QString codec;
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int bitrate = 0;
    int gop = 0;
    int rateMode = 0;
    int quality = 0;
    int profile = 0;
    bool smartStream = false;
    int smartLevel = 0;
};

// The user and password a session logged in with.
struct CameraCredentials
{
    QString user;
    QString password;
};

struct CameraSecurityQuestion
{
    int type = 0;
    QString question;
};

// Settings a camera keeps as one group of named values each (names as in the camera library's
// records).
enum class CameraSettingsGroup
{
    Audio,
    AudioOptions,
    SystemDate,
    DeviceName,
    Ports,
    Ddns,
    Upnp,
    ImagingConfig,
    ImagingSettings,
    Enhancement,
    WhiteBalanceSchedule,
    PtzOsd,
    FisheyeVideo,
    Osd,
    FrameRate,
    RecorderStatus,  // a recorder's uptime and state beyond the device information
    RecorderCameras, // the cameras a recorder records, with their connection states
    RecorderUsers    // a recorder's user accounts
};

enum class CameraFileKind
{
    Log,
    Configuration,
    Custom
};

class CameraSession
{
public:
    virtual ~CameraSession() = default;

    virtual CameraSystemInfo systemInfo() const = 0;
    virtual int reboot() = 0;
    virtual int reset(bool keepNetwork, bool keepUsers) = 0;
    virtual int upgrade(const QString& filePath, bool keepConfiguration,
                        const std::function<void(qint64 sent, qint64 total)>& progress,
                        const std::atomic_bool* cancel) = 0;
    // The second half of an upgrade that the callers send as two calls with the same file: a device
    // that takes whole images answers it from the first upload, without the file going out again.
    virtual int upgradeKernel(const QString& filePath) = 0;
    virtual int uploadConfiguration(const QString& filePath) = 0;
    // A recorder's cameras: the ';'-separated addresses go to the channels from firstChannel on, each
    // camera reached on port. Devices without cameras behind them cannot.
    virtual int setCameraAddresses(const QString& addresses, int firstChannel, int port)
    {
        Q_UNUSED(addresses)
        Q_UNUSED(firstChannel)
        Q_UNUSED(port)
        return kCameraFailed;
    }
    virtual int download(CameraFileKind kind, int customType, const QString& remotePath,
                         const QString& localPath) = 0;
    virtual int videoStream(int stream, CameraVideoStream& out) = 0;
    virtual int setVideoStream(const CameraVideoStream& stream) = 0;
    virtual int imaging(QJsonObject& out) = 0;
    virtual int setImaging(const QJsonObject& settings) = 0;
    virtual int dhcp(bool& enabled) = 0;
    virtual int setDhcp(bool enabled) = 0;
    // The address of a live stream (0 main, 1 sub), as the camera hands it out: without credentials.
    virtual int streamAddress(int stream, QString& url) = 0;
    // What the session logged in with, for a stream protocol that authenticates on its own; empty
    // where the backend keeps nothing.
    virtual CameraCredentials credentials() const { return {}; }
    virtual int capabilities(QJsonObject& out) = 0;
    virtual int settings(CameraSettingsGroup group, int channel, QJsonObject& out) = 0;
    virtual int setSettings(CameraSettingsGroup group, int channel, const QJsonObject& values) = 0;
    virtual int passwordChallenge(const QString& user, QByteArray& challenge, quint64& keyId) = 0;
    // Returns 0, a policy refusal 1..7, or a failure.
    virtual int changePassword(const QString& user, const QByteArray& protectedPassword, quint64 keyId) = 0;
    virtual int changePasswordPlain(const QString& user, const QString& newPassword) = 0;
    virtual int securityQuestions(QList<CameraSecurityQuestion>& out) = 0;
};

class CameraBackend
{
public:
    virtual ~CameraBackend() = default;
    virtual std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString& user,
                                                const QString& password, CameraLoginError& error) = 0;
};
