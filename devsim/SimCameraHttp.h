#pragma once

#include "SimCameraLog.h"
#include "SimFleet.h"
#include "SimHttpHead.h"
#include "sdk/DeviceActions.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVector>
#include <functional>

// How a camera's web server misbehaves and what it holds beyond the fleet file, from the device's
// "http" object in the fleet file.
struct SimHttpKnobs
{
    bool silent = false;         // accepts connections, never answers
    int slowMs = 0;              // every answer leaves this late
    bool always401 = false;      // refuses every login
    bool always403 = false;      // knows the user but refuses permission
    qint64 stallAfterBytes = -1; // stops reading a request body after this many bytes
    int errorResult = 0;         // our actions answer with this "result"
    int protocol = 1;            // protocol revision the device states
    QString platform;            // images must carry this platform tag (empty: anything is taken)
    int rebootMs = 0;            // silence after a taken image, before the new version answers
    qint64 cutFileAfter = -1;    // a downloaded file breaks off after this many bytes
    int streams = 3;             // video streams the camera has (2 or 3)
    bool noEventStream = false;  // cannot take the record stream type of events
    bool failRead = false;       // settings reads answer with an error result
    bool failWrite = false;      // settings writes answer with an error result
};

struct SimHttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool close = false;
    qint64 cutAfterBytes = -1; // the body breaks off after this many bytes and the connection closes
};

// The web side of every camera of a fleet: authentication, our JSON actions and the CGI routes of the
// camera HTTP interface, answered from each device's state, with a record of what each device received.
class SimCameraHttp
{
public:
    explicit SimCameraHttp(const SimFleet& fleet);

    // The device at this local address, or -1.
    int deviceAt(const QString& address) const;
    const SimHttpKnobs& knobs(int device) const { return m_state[device].knobs; }

    // Checked once the head is in, before any body is read: a refusal is the reply, else nullopt-like
    // (status 0).
    SimHttpReply authorize(int device, const SimHttpHead& head) const;
    // body: the whole body when small; for uploads only its size and SHA-256.
    // bodyPrefix: the first bytes of the body (an image's header), also when the body is not kept.
    SimHttpReply handle(int device, const SimHttpHead& head, const QByteArray& body, qint64 bodyBytes,
                        const QByteArray& bodySha256, bool overTls, qint64 nowMs,
                        const QByteArray& bodyPrefix = {});
    // Called when a device took an image: its new version and how long it restarts.
    using ImageTaken = std::function<void(int device, const QString& version, int rebootMs)>;
    void setImageTakenHandler(ImageTaken handler) { m_imageTaken = std::move(handler); }
    // Restarting after a taken image: the device answers nothing.
    bool rebooting(int device, qint64 nowMs) const { return nowMs < m_state[device].rebootUntilMs; }

    // Largest body kept whole in memory; larger bodies are counted and hashed only.
    static constexpr qint64 kMaxKeptBody = 1 << 20;

    // What each device received, by lower-case colon MAC.
    QJsonObject records() const;
    // Each camera's current settings ({"video": [...], "groups": {"name/channel": {...}}, "dhcp": b,
    // "scene": {...}}),
    // by lower-case colon MAC.
    QJsonObject settingsState() const;

    // Uploads (bodies of at least kUploadBytes) from their head until their answer leaves, and the most
    // that were ever open at once across the fleet.
    static constexpr qint64 kUploadBytes = 64 * 1024;
    void uploadStarted() { m_peakUploads = qMax(m_peakUploads, ++m_openUploads); }
    void uploadEnded() { --m_openUploads; }
    int peakUploads() const { return m_peakUploads; }

private:
    struct DeviceState
    {
        SimHttpKnobs knobs;
        QByteArray nonce;
        int updatePartCnt = 1;
        bool dhcp = false;
        QJsonObject video;          // "streamList" of the stream settings write
        QMap<QString, QString> inf; // every "format=inf" key the device holds
        QJsonObject scene;
        QJsonObject multiCamera;
        QJsonObject imaging;
        QString passwordOverride;
        QByteArray logText; // served instead of the log database when the fleet gives one
        SimCameraLogSpec logSpec;
        QByteArray logDatabase;                 // built on the first download
        QHash<QString, QByteArray> customFiles; // by "type:path"
        QByteArray configText;
        QHash<QString, QJsonObject> settings; // by "group/channel"
        QJsonArray received;
        QString firmware; // the version of the last image taken
        qint64 rebootUntilMs = 0;
    };

    bool digestAllowed(int device, const SimHttpHead& head, bool& stale) const;
    bool basicAllowed(int device, const SimHttpHead& head) const;
    QString password(int device) const;
    void record(int device, const QByteArray& action, qint64 nowMs, qint64 bytes, const QByteArray& sha256,
                const QJsonObject& options);
    SimHttpReply ownAction(int device, const SimHttpHead& head, const QByteArray& body);
    SimHttpReply cgiRoute(int device, const SimHttpHead& head, const QByteArray& body, bool overTls);
    SimHttpReply infReply(const QStringList& keys, int device) const;
    // A refusal of an image this device cannot take (status 0 when taken).
    SimHttpReply takeImage(int device, const QByteArray& prefix, bool ownProtocol, qint64 nowMs);
    SimHttpReply fileReply(int device, DeviceActions::Id id, const QJsonObject& request);

    const SimFleet& m_fleet;
    QVector<DeviceState> m_state;
    ImageTaken m_imageTaken;
    int m_openUploads = 0;
    int m_peakUploads = 0;
};
