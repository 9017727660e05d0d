#pragma once

#include "SimFleet.h"
#include "discovery/codec/ZvspDocuments.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QVector>
#include <cstddef>

// The device side of ZVSP for a whole fleet: reads the requests that reach the simulated segment (raw
// frames and UDP datagrams) and produces each device's answers, applying what the requests ask (new
// addresses, passwords, security questions) to the fleet and recording what every device received.
class ZvspResponder
{
public:
    struct Output
    {
        enum class Channel
        {
            Raw,
            Udp
        };
        Channel channel = Channel::Raw;
        QByteArray bytes; // a whole Ethernet frame, or a whole datagram (document and check value)
        int delayMs = 0;
    };

    // aesIv: the vector the devices use to open protected passwords.
    ZvspResponder(SimFleet fleet, QByteArray aesIv);

    void onFrame(const char* data, std::size_t size, QVector<Output>& out);
    void onDatagram(const char* data, std::size_t size, QVector<Output>& out);

    // A device restarting after a new image answers no search until it comes back with that version.
    void beginRestart(int device);
    void endRestart(int device, const QString& firmware);

    // Every device as it is now (the fleet file members) with what it received.
    QByteArray stateJson() const;
    const SimFleet& fleet() const { return m_fleet; }
    // A device took new network settings by another protocol: it answers at its new address from now on.
    void applyNetwork(int device, const SimDevice& moved);

private:
    struct Challenge
    {
        int device = -1;
        QByteArray key;
    };
    struct DeviceLog
    {
        int rawSearches = 0;
        int udpSearches = 0;
        QJsonArray requests;
    };

    int deviceIndex(const quint8* mac) const;
    bool answers(int device);
    void emitOutput(int device, Output::Channel channel, QByteArray bytes, QVector<Output>& out) const;
    QByteArray rawSearchAnswer(int device, const quint8* requester) const;
    QByteArray udpSearchAnswer(int device, const QString& id) const;
    QString answerId(int device, const QString& id) const;
    QByteArray datagram(int device, const ZvspDocument& document) const;

    void onRawModify(const char* data, std::size_t size, QVector<Output>& out);
    // A request document, from a datagram or from a raw command 4/6 (rawFrom: the requesting adapter).
    void onRequestDocument(const ZvspDocument& document, const quint8* rawFrom, QVector<Output>& out);
    void onNvrModify(int device, const ZvspDocument& document, QVector<Output>& out);
    void onChallenge(int device, const ZvspDocument& document, const quint8* rawFrom, QVector<Output>& out);
    void onActivate(int device, const ZvspDocument& document, const quint8* rawFrom, QVector<Output>& out);
    void sendDocument(int device, const ZvspDocument& document, const quint8* rawFrom, int rawCommand,
                      QVector<Output>& out);
    // The text a protected field carries, or an empty array when it does not open with this key.
    QByteArray openProtected(const QString& base64, const QByteArray& key) const;

    SimFleet m_fleet;
    QByteArray m_aesIv;
    QHash<QByteArray, int> m_byMac;
    QVector<DeviceLog> m_logs;
    QVector<int> m_restarts; // restarts under way, by device
    QHash<QString, Challenge> m_challenges;
};
