#pragma once

#include "discovery/records/ZvNvrCtrl.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>
#include <array>

// How a simulated device misbehaves, per device in the fleet file ("faults").
struct SimFaults
{
    bool silent = false;             // answers nothing at all
    int delayMs = 0;                 // every answer leaves this late
    double dropRate = 0.0;           // share of answers lost (0 to 1)
    bool badChecksum = false;        // UDP answers carry a wrong check value
    bool wrongAdapter = false;       // answers name another adapter than the one that asked
    int modifyStatus = 1;            // status byte of a raw modify answer when the request is accepted
    bool refuseUdpChallenge = false; // challenges over UDP get key status 0; raw ones are answered
    QString wifiNetwork;             // "a.b.c.d/n": a new address in it collides with the Wi-Fi module
    QString secondPortNetwork;       // "a.b.c.d/n": the other network port's subnet
    int controlResult = 0;           // result of a recorder's raw control requests with a valid login
    bool duplicateReply = false;     // a recorder sends each raw control reply twice
    bool rawSearchOnly = false;      // a camera answers searches over raw Ethernet only, never over UDP
};

// A camera's RTSP server, from the device's "rtsp" object in the fleet file.
struct SimRtspKnobs
{
    bool h265 = false;     // "codec": "h264" (default) or "h265"
    bool refuse = false;   // every request is refused (401)
    int stallAfterMs = -1; // a session sends no more pictures this long after it began
    int closeAfterMs = -1; // a session's connection is closed this long after it began
    int mainWidth = 1280;
    int mainHeight = 720;
    int subWidth = 640;
    int subHeight = 360;
    int frameRate = 25;
};

struct SimQuestion
{
    int type = 0;
    QString question;
    QString answer;
};

// One virtual camera or recorder of a fleet file.
struct SimDevice
{
    enum class Type
    {
        Ipc,
        Nvr
    };
    // Which text a camera puts into its raw search answer.
    enum class AnswerForm
    {
        Json,
        Legacy,
        Legacy13,
        Legacy14
    };

    Type type = Type::Ipc;
    quint8 mac[6] = {};
    QString ip;
    QString mask = QStringLiteral("255.255.255.0");
    QString gateway;
    QString dns;
    int httpPort = 80;
    bool httpEnable = true;
    int httpsPort = 443;
    bool httpsEnable = false;
    int rtspPort = 554;
    SimRtspKnobs rtsp;
    QString model;
    QString firmware;
    QString hardware;
    QString oemModel;
    QString name;
    QString serial;
    QString interfaceVersion = QStringLiteral("1.0");
    int uptime = 0;
    int updateTime = 0;
    bool active = true;
    int pwdStrengthType = 1;
    QString user = QStringLiteral("admin");
    QString password;
    std::array<SimQuestion, 3> questions;
    AnswerForm answerForm = AnswerForm::Json;
    SimFaults faults;
    QJsonObject http; // the web server's state and knobs (SimCameraHttp)

    QString macText() const; // "aa:bb:cc:dd:ee:ff"
    // The recorder record this device's answers describe.
    ZvNvrCtrl asNvr() const;
};

struct SimFleet
{
    QVector<SimDevice> devices;
};

namespace SimFleetFile {

// Parses a fleet file. On failure returns false with a message naming the device and the member.
// Checks: JSON object with a "devices" array; each device with a valid, unique "mac" and a valid IPv4
// "ip"; known "type" and "answerForm"; numbers in range.
bool parse(const QByteArray& json, SimFleet& fleet, QString& error);
QJsonObject toJson(const SimDevice& device);
QByteArray toJson(const SimFleet& fleet);

// A fleet of cameras and recorders with distinct MACs and addresses: about one device in five not
// activated, raw answer forms mixed. Small fleets use two /24 subnets (198.18.0.0 and 198.18.1.0),
// larger ones a /16 from 198.18.2.1 on. The same seed gives the same fleet.
SimFleet generate(int cameras, int nvrs, quint32 seed);

} // namespace SimFleetFile
