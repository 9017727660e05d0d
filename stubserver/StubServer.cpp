/*
 * Runs a local HTTP and HTTPS test server, each on a free loopback port, that serves byte bodies
 * registered per path and can inject configured faults. StubListener turns each accepted
 * connection into a plain or TLS socket and passes it to handle(). handle() buffers until the
 * headers end, parses one request, logs it, emits requestSeen and calls answer(). answer() picks
 * the route and its faults and decides status, range and headers, and send() writes the response,
 * possibly truncated, stalled or throttled. start must succeed before the URLs carry real ports;
 * StubCertificates::make creates, with the openssl command-line tool, the certificate and key that
 * start reads.
 */
#include "StubServer.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <memory>

// A listener hands each connection to the server, wrapped in TLS when it has a certificate.
class StubListener final : public QTcpServer
{
public:
    // The listener is a child of the server, so it is destroyed with it.
    StubListener(StubServer* server, bool tls) : QTcpServer(server), m_server(server), m_tls(tls) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!m_tls) {
            // The socket is parented to the listener and is deleted on disconnect through the
            // connection handle() makes.
            auto* socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            m_server->handle(socket, false);
            return;
        }
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        // Each TLS connection uses the certificate and key that start loaded, and the client is
        // not asked for a certificate.
        socket->setLocalCertificate(m_server->m_certificate);
        socket->setPrivateKey(m_server->m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Any TLS error aborts the connection instead of continuing.
        connect(socket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), socket,
                [socket](const QList<QSslError>&) { socket->abort(); });
        // handle() sets up its connections before the handshake starts, so no readyRead on the
        // connection is missed.
        m_server->handle(socket, true);
        socket->startServerEncryption();
    }

private:
    StubServer* m_server;
    bool m_tls;
};

namespace {

// A request whose headers pass 64 KiB without ending is aborted.
constexpr int kMaxHeaderBytes = 64 * 1024;
const QByteArray kLastModified = "Wed, 01 Jan 2025 00:00:00 GMT";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Any other status still gets a phrase, so the status line stays well formed.
        return "Status";
    }
}

// Every error response uses this HTML body, including the 200 answer that imitates an error page.
QByteArray errorPage(int status)
{
    return "<html><head><title>" + QByteArray::number(status) + " " + reasonPhrase(status) +
           "</title></head><body><h1>Something went wrong</h1><p>The page is not "
           "available.</p></body></html>\n";
}

// The same seed and size always give the same bytes, so the content, and the default ETag hashed
// from it, is the same between runs.
QByteArray demoBytes(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2463534242u + static_cast<quint32>(seed);
    for (int i = 0; i < size; ++i) {
        // Three shift-and-xor steps advance the 32-bit state, and the low byte of each state
        // becomes one output byte.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state & 0xff);
    }
    return bytes;
}

QByteArray demoPicture(int slot)
{
    QImage image(240, 44, QImage::Format_RGB32);
    const QColor colours[] = {QColor(0x1f, 0x6f, 0xb2), QColor(0x2e, 0x8b, 0x57), QColor(0xb2, 0x5f, 0x1f),
                              QColor(0x6a, 0x3d, 0x9a), QColor(0x9a, 0x1f, 0x40)};
    // Slots 1 to 5 each get their own colour.
    image.fill(colours[(slot - 1) % 5]);
    // Text is drawn only under a QGuiApplication, which font rendering needs; under a plain core
    // application the picture is just the coloured fill.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Kestrix news %1").arg(slot));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded into memory through a QBuffer over the byte array.
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

StubServer::StubServer(QObject* parent) : QObject(parent) {}

StubServer::~StubServer() = default;

bool StubServer::start(const QString& certDir, QString* error)
{
    // start expects server.crt and server.key in PEM form in certDir, the names make writes.
    QFile cert(certDir + QStringLiteral("/server.crt"));
    QFile key(certDir + QStringLiteral("/server.key"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("no server certificate in %1").arg(certDir);
        return false;
    }
    m_certificate = QSslCertificate(&cert, QSsl::Pem);
    // The key is read as an elliptic-curve key, matching the prime256v1 keys that make generates.
    m_key = QSslKey(&key, QSsl::Ec, QSsl::Pem);
    if (m_certificate.isNull() || m_key.isNull()) {
        if (error)
            *error = QStringLiteral("unreadable certificate or key in %1").arg(certDir);
        return false;
    }
    m_tls = new StubListener(this, true);
    m_plain = new StubListener(this, false);
    // Port 0 lets the system pick a free port for each listener, which serverPort then reports.
    if (!m_tls->listen(QHostAddress::LocalHost, 0) || !m_plain->listen(QHostAddress::LocalHost, 0)) {
        if (error)
            *error = m_tls->errorString();
        return false;
    }
    return true;
}

QUrl StubServer::baseUrl() const
{
    // Before start succeeds the URL carries port 0.
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_tls ? m_tls->serverPort() : 0));
}

QUrl StubServer::plainBaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_plain ? m_plain->serverPort() : 0));
}

void StubServer::setRoute(const QString& path, const QByteArray& body, const QByteArray& contentType,
                          const QByteArray& etag)
{
    // operator[] creates the route when it is missing; for an existing route the body is replaced
    // while its faults and hit count are kept.
    Route& route = m_routes[path];
    route.body = body;
    route.contentType = contentType;
    // Without an explicit ETag the tag is the first 16 hex digits of the body's SHA-1, in quotes,
    // so equal bodies get equal tags.
    route.etag = etag.isEmpty()
                     ? '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(16) + '"'
                     : etag;
}

void StubServer::setFaults(const QString& path, const StubFaults& faults)
{
    // Faults can be set for a path that has no body; such a route still answers 404, but send
    // applies those faults to it.
    m_routes[path].faults = faults;
}

void StubServer::clearFaults()
{
    // Clearing keeps the bodies, ETags and hit counts.
    for (Route& route : m_routes)
        route.faults = StubFaults();
}

QList<StubRequest> StubServer::requestsFor(const QString& path) const
{
    QList<StubRequest> found;
    for (const StubRequest& request : m_log) {
        // Matches on the path part of the target, without the query string, as answer() does.
        if (QString::fromLatin1(request.target).section(QLatin1Char('?'), 0, 0) == path)
            found << request;
    }
    return found;
}

void StubServer::handle(QTcpSocket* socket, bool tls)
{
    // The shared pointer keeps the buffer alive across the separate readyRead calls of the lambda.
    auto buffer = std::make_shared<QByteArray>();
    // Deleting on disconnect is what releases each socket.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, tls, buffer] {
        *buffer += socket->readAll();
        // The request is complete once the blank line ends the headers; any request body is
        // ignored.
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > kMaxHeaderBytes)
                socket->abort();
            return;
        }
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        // Cutting every connection from the socket to this server stops further reads; the
        // disconnected-to-deleteLater connection has the socket itself as receiver, so it stays.
        socket->disconnect(this); // one request per connection
        // Example: "GET /version?x=1 HTTP/1.1" gives the method "GET" and the target
        // "/version?x=1"; a missing field becomes an empty array.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        StubRequest request;
        request.method = first.value(0);
        request.target = first.value(1);
        request.tls = tls;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Header names are lower-cased so lookups such as "range" match any spelling; lines
            // with no colon, or starting with one, are skipped.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        m_log << request;
        emit requestSeen(request);
        answer(socket, request);
    });
}

void StubServer::answer(QTcpSocket* socket, const StubRequest& request)
{
    const QString path = QString::fromLatin1(request.target).section(QLatin1Char('?'), 0, 0);
    const auto found = m_routes.find(path);
    // An unknown path, or one with faults but no body, gets 404.
    if (found == m_routes.end() || found->body.isNull()) {
        const StubFaults faults = found == m_routes.end() ? StubFaults() : found->faults;
        send(socket, 404, {{"Content-Type", "text/html"}}, errorPage(404), faults);
        return;
    }
    Route& route = *found;
    ++route.hits;
    // A count of 0 means the faults are used up and are reset; a negative count keeps them on
    // every request. Example: times 1 applies the faults once and leaves 0, so the next request
    // resets them.
    if (route.faults.times == 0)
        route.faults = StubFaults();
    else if (route.faults.times > 0)
        --route.faults.times;
    const StubFaults faults = route.faults;
    // The checks run in a fixed order: redirect, then a non-200 status, then the HTML error page.
    // A request gets only the first one that applies.
    if (!faults.redirectTo.isEmpty()) {
        send(socket, 302, {{"Location", faults.redirectTo.toUtf8()}, {"Content-Type", "text/html"}},
             errorPage(302), faults);
        return;
    }
    if (faults.status != 0 && faults.status != 200) {
        send(socket, faults.status, {{"Content-Type", "text/html"}}, errorPage(faults.status), faults);
        return;
    }
    if (faults.htmlError) {
        send(socket, 200, {{"Content-Type", "text/html"}}, errorPage(200), faults);
        return;
    }
    // With changeEtag the hit count goes in before the closing quote, so "abc" on the third hit
    // becomes "abc-3" and every request sees a new version.
    const QByteArray etag =
        faults.changeEtag ? route.etag.chopped(1) + '-' + QByteArray::number(route.hits) + '"' : route.etag;
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", route.contentType},
                                                 {"ETag", etag},
                                                 {"Last-Modified", kLastModified},
                                                 {"Accept-Ranges", "bytes"}};
    const QByteArray range = request.headers.value("range");
    const QByteArray ifRange = request.headers.value("if-range");
    // The range is honoured only when the faults do not ignore it and If-Range is absent or names
    // the current ETag or the fixed Last-Modified text; otherwise the whole body is sent with 200.
    const bool rangeApplies = !range.isEmpty() && !faults.ignoreRange &&
                              (ifRange.isEmpty() || ifRange == etag || ifRange == kLastModified);
    // Only the open-ended form "bytes=N-" is understood; any other form falls through to a full
    // 200 response.
    if (rangeApplies && range.startsWith("bytes=") && range.endsWith('-')) {
        bool ok = false;
        // Example: "bytes=1000-" has 11 characters, so mid(6, 4) yields "1000"; a 3000-byte body
        // then gives Content-Range "bytes 1000-2999/3000" and 2000 bytes.
        const qint64 from = range.mid(6, range.size() - 7).toLongLong(&ok);
        const qint64 size = route.body.size();
        if (ok && from >= size) {
            headers << qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size));
            send(socket, 416, headers, QByteArray(), faults);
            return;
        }
        if (ok) {
            headers << qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                                  QByteArray::number(size - 1) + '/' +
                                                                  QByteArray::number(size));
            send(socket, 206, headers, route.body.mid(static_cast<int>(from)), faults);
            return;
        }
    }
    send(socket, 200, headers, route.body, faults);
}

void StubServer::send(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
                      const QByteArray& body, const StubFaults& faults)
{
    // Content-Length always states the full body length even when faults send fewer bytes, so the
    // client sees a short body, and Connection: close ends every exchange.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& header : headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);

    // cutAfter and stallAfter both cap the bytes sent, and a negative value leaves that cap off.
    qint64 limit = body.size();
    if (faults.cutAfter >= 0)
        limit = qMin(limit, faults.cutAfter);
    if (faults.stallAfter >= 0)
        limit = qMin(limit, faults.stallAfter);
    const QByteArray payload = body.left(static_cast<int>(limit));
    // The connection closes after the payload unless stallAfter lies inside the body; then it
    // stays open with the rest unsent. For example, a 1000-byte body with stallAfter 400 sends 400
    // bytes and then waits.
    const bool closeAtEnd = faults.stallAfter < 0 || faults.stallAfter >= body.size();
    if (faults.throttleBytesPerSec <= 0) {
        socket->write(payload);
        if (closeAtEnd)
            socket->disconnectFromHost();
        return;
    }
    // Slow sending: a tenth of the rate every 100 ms.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<int>(0);
    // Example: 2000 bytes per second gives 200-byte steps every 100 ms, and any rate below 10
    // still sends one byte per step.
    const int step = qMax(1, faults.throttleBytesPerSec / 10);
    // The timer is a child of the socket and the socket is the connection's context, so both end
    // when the socket is deleted.
    connect(timer, &QTimer::timeout, socket, [socket, timer, payload, offset, step, closeAtEnd] {
        socket->write(payload.mid(*offset, step));
        *offset += step;
        if (*offset >= payload.size()) {
            timer->stop();
            if (closeAtEnd)
                socket->disconnectFromHost();
        }
    });
    timer->start(100);
}

void StubServer::loadDemoContent(const QString& offeredVersion)
{
    // The demo URLs point back at the TLS base URL, so start must have run first for them to carry
    // the real port.
    const QString base = baseUrl().toString();
    setRoute(
        QStringLiteral("/version"),
        QStringLiteral("{\"updateState\":1,\"softversion\":\"%1\",\"url\":\"%2/download/KestrixTools.zip\","
                       "\"description\":\"2026-12-01\"}")
            .arg(offeredVersion, base)
            .toUtf8(),
        "application/json");
    const QStringList files{QStringLiteral("IPC_K3_V5.2.1_build261201.zip"),
                            QStringLiteral("IPC_K5_V5.3.0_build261115.zip"),
                            QStringLiteral("NVR_N16_V4.1.8_build261020.zip")};
    QByteArray page =
        "<html><head><title>/DownloadFile/Firmware/</title></head><body><H1>/DownloadFile/Firmware/"
        "</H1><hr><pre><A HREF=\"/DownloadFile/\">[To Parent Directory]</A><br><br>";
    for (int i = 0; i < files.size(); ++i) {
        // File i gets 3 MiB plus i half-MiB, that is 3145728, 3670016 and 4194304 bytes, each
        // generated from its own seed.
        const QByteArray body = demoBytes(i, 3 * 1024 * 1024 + i * 524288);
        const QString path = QStringLiteral("/DownloadFile/Firmware/") + files[i];
        setRoute(path, body);
        m_demoFirmware << path;
        // The listing imitates a directory index page, with the same timestamp text, the size and
        // a link on each line.
        page += " 12/1/2026  9:00 AM " + QByteArray::number(body.size()) + " <A HREF=\"" + path.toUtf8() +
                "\">" + files[i].toUtf8() + "</A><br>";
    }
    page += "</pre><hr></body></html>\n";
    setRoute(QStringLiteral("/DownloadFile/Firmware/"), page, "text/html");
    QByteArray config = "[NEWS]\n";
    // The config has a NEWS section naming five pictures and a WEB section with five links to
    // /news/<slot> on the base URL.
    for (int slot = 1; slot <= 5; ++slot)
        config += "PICTURE" + QByteArray::number(slot) + "=2026-12-0" + QByteArray::number(slot) + "\n";
    config += "[WEB]\n";
    for (int slot = 1; slot <= 5; ++slot)
        config += "LINK" + QByteArray::number(slot) + "=" + base.toUtf8() + "/news/" +
                  QByteArray::number(slot) + "\n";
    setRoute(QStringLiteral("/kestrix_tool/newsPictures/webconfig.txt"), config, "text/plain");
    for (int slot = 1; slot <= 5; ++slot)
        setRoute(QStringLiteral("/kestrix_tool/newsPictures/%1.png").arg(slot), demoPicture(slot),
                 "image/png");
}

void StubServer::interruptDemoDownloadsOnce()
{
    for (const QString& path : qAsConst(m_demoFirmware)) {
        StubFaults faults;
        // Each firmware route is cut after a third of its body for one request only; since the
        // fault is then reset, the next request gets the whole file.
        faults.cutAfter = m_routes.value(path).body.size() / 3;
        faults.times = 1;
        setFaults(path, faults);
    }
}

namespace StubCertificates {

namespace {
// openssl is run by name in dir with its output merged, so the error message carries what it
// printed; a run that fails, crashes or takes more than 60 seconds counts as a failure.
bool runOpenssl(const QString& dir, const QStringList& args, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1: %2")
                         .arg(args.value(0), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}
} // namespace

bool make(const QString& dir, QString* error)
{
    // Every key is a new, unencrypted EC key on the prime256v1 curve.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(dir + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    extensions.close();
    return runOpenssl(dir,
                      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                      QStringLiteral("-out"), QStringLiteral("ca.crt"),
                                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=Kestrix Test CA"), QStringLiteral("-addext"),
                                      QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                      error) &&
           runOpenssl(dir,
                      QStringList{QStringLiteral("req")} + ecKey +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                      QStringLiteral("-out"), QStringLiteral("server.csr"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                      error) &&
           runOpenssl(dir,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                      error);
}

} // namespace StubCertificates
