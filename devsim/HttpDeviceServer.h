#pragma once

#include "SimCameraHttp.h"
#include "SimTlsIdentity.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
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
    // Makes every new address a camera takes (after a modification) a local address of this network
    // namespace too, so that its web server moves with it. Needs CAP_NET_ADMIN; only for simulated LANs.
    void followAddressChanges();
    // What each camera received, by lower-case colon MAC.
    QJsonObject records() const { return m_http.records(); }
    int peakUploads() const { return m_http.peakUploads(); }
    void setImageTakenHandler(SimCameraHttp::ImageTaken handler)
    {
        m_http.setImageTakenHandler(std::move(handler));
    }
    QJsonObject settingsState() const { return m_http.settingsState(); }

private:
    class Listener;
    friend class Listener;
    void onConnection(qintptr descriptor, bool tls);

    const SimFleet& m_fleet;
    QSet<QString> m_routed;
    QTimer m_addressCheck;
    SimCameraHttp m_http;
    SimTlsIdentity m_identity;
    QList<Listener*> m_listeners; // children
};
