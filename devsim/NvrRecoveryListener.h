#pragma once

#include "SimFleet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTcpServer>
#include <QVector>

// The recorders' recovery upload on TCP 9527: one listener on every address of the device namespace; a
// connection belongs to the recorder whose address it reached. Checks the hello against the recorder's
// user and password (through the authentication field), then takes the image, hashing it as it
// arrives, and records per recorder the adapter MAC, user, parameters, bytes and SHA-256. Knobs in the
// device's "http" object: "recoverySilent" (accepts, never answers), "recoveryStallAfterBytes" (stops
// reading the image after that many bytes), "recoveryAnswer" (answers the hello with this instead).
class NvrRecoveryListener : public QObject
{
    Q_OBJECT

public:
    explicit NvrRecoveryListener(const SimFleet& fleet, QByteArray deviceText = {},
                                 QObject* parent = nullptr);
    ~NvrRecoveryListener() override;

    bool open(QString& error, quint16 port = 9527);
    quint16 port() const { return m_server.serverPort(); }
    // What each recorder received, by lower-case colon MAC.
    QJsonObject records() const;
    // The most images that were being received at once.
    int peakUploads() const { return m_peak; }

private:
    class Connection;
    friend class Connection;

    void onConnection();
    int recorderAt(const QString& address) const;
    void record(int device, const QJsonObject& entry);

    const SimFleet& m_fleet;
    QByteArray m_deviceText;
    QTcpServer m_server;
    QVector<QJsonArray> m_records; // by fleet index
    int m_open = 0;
    int m_peak = 0;
};
