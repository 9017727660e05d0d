/*
 * Serves HTTP and HTTPS for the simulated devices. The constructor collects the distinct ports
 * from the fleet and creates one Listener per port; open makes the TLS identity and starts
 * listening. Each accepted socket becomes a Connection, which finds its device from the local
 * address and steps through Head, Body, Waiting and back to Head, or ends in Ignoring.
 * Authorization and the answer itself come from the shared SimCameraHttp, while the per-device
 * knobs set silence, delay and stalls. followAddressChanges polls the fleet for new addresses and
 * adds a local route for each.
 */
#include "HttpDeviceServer.h"

#include "SimFirmwareImage.h"
#include "SimRecorderHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

// Only the statuses produced here get their own reason phrase; any other status is sent as
// "Error".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        return "Error";
    }
}

// One client connection: reads request heads and bodies, asks the camera for the answer and sends it.
class Connection : public QObject
{
public:
    // The connection takes ownership of the socket and deletes itself on disconnect. A local
    // address that belongs to no device gets the socket aborted and the connection deleted right
    // away.
    Connection(QTcpSocket* socket, SimCameraHttp& http, bool tls, QObject* parent)
        : QObject(parent), m_socket(socket), m_http(http), m_tls(tls)
    {
        m_socket->setParent(this);
        // This is connected before deleteLater, so a connection dropped mid-upload still lowers
        // the upload count.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { setUploading(false); });
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        m_device = m_http.deviceAt(m_socket->localAddress().toString());
        if (m_device < 0)
            m_socket->abort(), deleteLater();
    }

private:
    enum class State
    {
        Head,
        Body,
        Waiting, // an answer is due
        Ignoring // silent, or stalled in a body
    };

    void onReadyRead()
    {
        if (m_device < 0)
            return;
        // The silent knob drops everything. Rebooting is checked only at the start of a request,
        // so a request already in its body still completes.
        if (m_http.knobs(m_device).silent ||
            (m_state == State::Head && m_http.rebooting(m_device, QDateTime::currentMSecsSinceEpoch())))
            m_state = State::Ignoring;
        if (m_state == State::Ignoring) {
            // Bytes are read and discarded so they do not pile up in the socket.
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        process();
    }

    void process()
    {
        // One read can hold several pipelined requests, so this loops. Each step returns false
        // when it needs more bytes or has left the Head and Body states.
        while (m_state == State::Head || m_state == State::Body) {
            if (m_state == State::Head && !readHead())
                return;
            if (m_state == State::Body && !readBody())
                return;
        }
    }

    bool readHead()
    {
        // The head ends at the first blank line; the +4 keeps the terminator in the head and out
        // of the body.
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // With no terminator yet and more than kMaxHeadBytes buffered, the client gets a 400
            // instead of waiting forever.
            if (m_buffer.size() > SimHttpHeadParser::kMaxHeadBytes)
                send(SimHttpReply{400, "text/plain", {}, "400 Bad Request", true});
            return false;
        }
        const QByteArray head = m_buffer.left(end + 4);
        m_buffer.remove(0, end + 4);
        if (!SimHttpHeadParser::parse(head, m_head)) {
            send(SimHttpReply{400, "text/plain", {}, "400 Bad Request", true});
            return false;
        }
        // The local port is added so authorize and handle know which listener the request came in
        // on.
        m_head.localPort = m_socket->localPort();
        const SimHttpReply refusal = m_http.authorize(m_device, m_head);
        // A status of 0 means the request is allowed; anything else is sent as the refusal.
        if (refusal.status != 0) {
            send(refusal);
            return false;
        }
        // 100 Continue is sent only when the client asked for it and a body will follow.
        if (m_head.expectContinue && m_head.contentLength > 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_body.clear();
        m_prefix.clear();
        m_bodyBytes = 0;
        m_hash.reset();
        // A request counts as an upload when its declared length reaches kUploadBytes.
        setUploading(m_head.contentLength >= SimCameraHttp::kUploadBytes);
        m_state = State::Body;
        return true;
    }

    bool readBody()
    {
        // A negative value means the connection never stalls.
        const qint64 stallAfter = m_http.knobs(m_device).stallAfterBytes;
        // Only the declared body length is taken; any surplus stays in m_buffer as the start of
        // the next request.
        const qint64 take = qMin<qint64>(m_buffer.size(), m_head.contentLength - m_bodyBytes);
        const QByteArray part = m_buffer.left(int(take));
        m_buffer.remove(0, int(take));
        m_hash.addData(part);
        // The first kHeaderSize bytes are kept in every case, so an image header is seen even when
        // the body itself is too big to keep.
        if (m_prefix.size() < SimFirmwareImage::kHeaderSize)
            m_prefix += part.left(SimFirmwareImage::kHeaderSize - m_prefix.size());
        if (m_body.size() + part.size() <= SimCameraHttp::kMaxKeptBody)
            m_body += part;
        m_bodyBytes += take;
        // After stallAfter bytes the connection swallows everything and never answers. Requests
        // without a body are not stalled.
        if (stallAfter >= 0 && m_bodyBytes >= stallAfter && m_head.contentLength > 0) {
            m_state = State::Ignoring;
            return false;
        }
        if (m_bodyBytes < m_head.contentLength)
            return false;
        // Only a fully kept body is passed on; an oversized one arrives as empty, with its byte
        // count and SHA-256 still given.
        const bool kept = m_bodyBytes <= SimCameraHttp::kMaxKeptBody;
        const SimHttpReply reply = m_http.handle(m_device, m_head, kept ? m_body : QByteArray(), m_bodyBytes,
                                                 m_bodyBytes > 0 ? m_hash.result() : QByteArray(), m_tls,
                                                 QDateTime::currentMSecsSinceEpoch(), m_prefix);
        send(reply);
        // With no delay, send has already written and returned to Head, so the loop reads the next
        // request; a delayed or closing reply stops here.
        return m_state == State::Head;
    }

    void send(SimHttpReply reply)
    {
        // The connection closes if the reply asks for it or the client did not ask for keep-alive.
        reply.close = reply.close || !m_head.keepAlive;
        // While Waiting, new bytes are buffered but not processed until the reply is written.
        m_state = State::Waiting;
        const int delay = m_http.knobs(m_device).slowMs;
        // The reply is captured by value because the write may run later from a timer.
        const auto write = [this, reply] {
            setUploading(false);
            QByteArray out =
                "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
            out += "Content-Type: " + reply.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            for (const auto& header : reply.headers)
                out += header.first + ": " + header.second + "\r\n";
            out += reply.close ? "Connection: close\r\n\r\n" : "\r\n";
            // A cut reply still announces the full Content-Length, so the client receives a short
            // body.
            m_socket->write(
                out + (reply.cutAfterBytes >= 0 ? reply.body.left(int(reply.cutAfterBytes)) : reply.body));
            if (reply.close) {
                m_socket->disconnectFromHost();
                m_state = State::Ignoring;
                return;
            }
            // Going back to Head processes any requests that were buffered while waiting.
            m_state = State::Head;
            process();
        };
        // slowMs delays the whole reply; the timer is bound to this, so it is dropped if the
        // connection is deleted.
        if (delay > 0)
            QTimer::singleShot(delay, this, write);
        else
            write();
    }

    // Only changes are reported, so each uploadStarted is matched by one uploadEnded.
    void setUploading(bool uploading)
    {
        if (uploading == m_uploading)
            return;
        m_uploading = uploading;
        if (uploading)
            m_http.uploadStarted();
        else
            m_http.uploadEnded();
    }

    QTcpSocket* m_socket;
    SimCameraHttp& m_http;
    bool m_tls;
    bool m_uploading = false;
    int m_device = -1;
    State m_state = State::Head;
    QByteArray m_buffer;
    SimHttpHead m_head;
    QByteArray m_body;
    QByteArray m_prefix; // an image's header
    qint64 m_bodyBytes = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

// Accepted descriptors go straight to the owner together with this listener's TLS flag, instead of
// into the pending-connection queue.
class HttpDeviceServer::Listener : public QTcpServer
{
public:
    Listener(HttpDeviceServer& owner, bool tls) : QTcpServer(&owner), m_owner(owner), m_tls(tls) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner.onConnection(descriptor, m_tls); }

private:
    HttpDeviceServer& m_owner;
    bool m_tls;
};

// Sets keep each port once, however many devices share it. Recorders also get their client port on
// plain HTTP.
HttpDeviceServer::HttpDeviceServer(const SimFleet& fleet, QObject* parent)
    : QObject(parent), m_fleet(fleet), m_http(fleet)
{
    QSet<int> httpPorts;
    QSet<int> httpsPorts;
    // Cameras and recorders answer the same device protocol.
    for (const SimDevice& device : fleet.devices) {
        if (device.httpPort > 0)
            httpPorts.insert(device.httpPort);
        if (device.httpsPort > 0)
            httpsPorts.insert(device.httpsPort);
        if (device.type == SimDevice::Type::Nvr)
            httpPorts.insert(SimRecorderHttp::clientPort(device));
    }
    for (int port : httpPorts) {
        auto* listener = new Listener(*this, false);
        // The port is kept on the listener because open reads it back when it starts listening.
        listener->setProperty("port", port);
        m_listeners.append(listener);
    }
    for (int port : httpsPorts) {
        auto* listener = new Listener(*this, true);
        listener->setProperty("port", port);
        m_listeners.append(listener);
    }
}

HttpDeviceServer::~HttpDeviceServer() = default;

bool HttpDeviceServer::open(QString& error)
{
    // The TLS identity is made before any listener starts; a failure here leaves all ports closed.
    if (!SimTlsIdentity::make(m_identity, error))
        return false;
    for (Listener* listener : m_listeners) {
        listener->setMaxPendingConnections(1024);
        const int port = listener->property("port").toInt();
        // Listening on every IPv4 address lets one listener reach all device addresses on a port.
        // The first failure returns, and listeners already started stay open.
        if (!listener->listen(QHostAddress::AnyIPv4, quint16(port))) {
            error = QStringLiteral("cannot listen on port %1: %2").arg(port).arg(listener->errorString());
            return false;
        }
    }
    return true;
}

void HttpDeviceServer::followAddressChanges()
{
    // Addresses already known are marked first, so only addresses that change later get a route.
    for (const SimDevice& device : m_fleet.devices)
        m_routed.insert(device.ip);
    // The timer rereads the fleet through the stored reference every 200 ms. An address is routed
    // only once, and old routes are left in place.
    m_addressCheck.setInterval(200);
    connect(&m_addressCheck, &QTimer::timeout, this, [this] {
        for (const SimDevice& device : m_fleet.devices) {
            if (m_routed.contains(device.ip))
                continue;
            m_routed.insert(device.ip);
            // The command blocks until ip exits. Its local /32 route on lo makes the kernel accept
            // connections to the new address.
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("local"),
                               device.ip + QStringLiteral("/32"), QStringLiteral("dev"),
                               QStringLiteral("lo")});
        }
    });
    m_addressCheck.start();
}

void HttpDeviceServer::onConnection(qintptr descriptor, bool tls)
{
    if (!tls) {
        auto* socket = new QTcpSocket;
        socket->setSocketDescriptor(descriptor);
        new Connection(socket, m_http, false, this);
        return;
    }
    auto* socket = new QSslSocket;
    // A descriptor the TLS socket cannot take is dropped along with the socket.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.setLocalCertificate(m_identity.certificate);
    configuration.setPrivateKey(m_identity.key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    socket->setSslConfiguration(configuration);
    // The Connection is set up before encryption starts, so its readyRead handler is already
    // connected when decrypted data arrives.
    new Connection(socket, m_http, true, this);
    socket->startServerEncryption();
}
