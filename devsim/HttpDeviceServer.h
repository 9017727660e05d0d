#pragma once

#include "SimCameraHttp.h"
#include "SimTlsIdentity.h"

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <memory>

// Serves HTTP and HTTPS for every camera of a fleet: one listener per port on every address of the
// device namespace; a connection belongs to the camera whose address it reached.
class HttpDeviceServer : public QObject
{
    Q_OBJECT

public:
    HttpDeviceServer(const SimFleet& fleet, QObject* parent = nullptr);
    ~HttpDeviceServer() override;

    bool open(QString& error);
    // What each camera received, by lower-case colon MAC.
    QJsonObject records() const { return m_http.records(); }

private:
    class Listener;
    friend class Listener;
    void onConnection(qintptr descriptor, bool tls);

    SimCameraHttp m_http;
    SimTlsIdentity m_identity;
    QList<Listener*> m_listeners; // children
};
