#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

class QTcpSocket;
class StubListener;

// Faults a route can show, to test how the program copes with a misbehaving server.
struct StubFaults
{
    int status = 0;              // answer with this status instead (0: normal)
    bool htmlError = false;      // send an HTML error page instead of the content
    bool ignoreRange = false;    // answer a range request with 200 and the whole file
    bool changeEtag = false;     // every request sees a new ETag (the file "changed")
    qint64 cutAfter = -1;        // close the connection after this many body bytes
    qint64 stallAfter = -1;      // stop sending after this many body bytes, keep the connection open
    int throttleBytesPerSec = 0; // send slowly
    QString redirectTo;          // answer 302 with this Location
    int times = -1;              // show the faults to this many requests only (-1: to all)
};

struct StubRequest
{
    QByteArray method;
    QByteArray target;                    // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    bool tls = false;
};

// A small HTTP/1.1 server on 127.0.0.1 for the online services: HTTPS on one free port (with the
// certificate and key given) and plain HTTP on another. It serves content per path with ETag and
// Range/If-Range, shows per-route faults and keeps a log of the requests.
class StubServer final : public QObject
{
    Q_OBJECT

public:
    explicit StubServer(QObject* parent = nullptr);
    ~StubServer() override;

    // certDir holds "server.crt" and "server.key" (StubCertificates::make).
    bool start(const QString& certDir, QString* error = nullptr);

    QUrl baseUrl() const;      // https://127.0.0.1:<port>
    QUrl plainBaseUrl() const; // http://127.0.0.1:<port>

    void setRoute(const QString& path, const QByteArray& body,
                  const QByteArray& contentType = "application/octet-stream", const QByteArray& etag = {});
    void setFaults(const QString& path, const StubFaults& faults);
    void clearFaults();

    QList<StubRequest> requests() const { return m_log; }
    QList<StubRequest> requestsFor(const QString& path) const;
    void clearLog() { m_log.clear(); }

    // The content the demo shows: a version answer, a firmware directory with three files, and the
    // news description with five pictures.
    void loadDemoContent(const QString& offeredVersion);
    // Breaks the first download of each demo firmware file after a third of it, to show the resume.
    void interruptDemoDownloadsOnce();

signals:
    void requestSeen(const StubRequest& request);

private:
    struct Route
    {
        QByteArray body;
        QByteArray contentType;
        QByteArray etag;
        StubFaults faults;
        int hits = 0;
    };
    friend class StubListener;
    void handle(QTcpSocket* socket, bool tls);
    void answer(QTcpSocket* socket, const StubRequest& request);
    void send(QTcpSocket* socket, int status, const QList<QPair<QByteArray, QByteArray>>& headers,
              const QByteArray& body, const StubFaults& faults);

    StubListener* m_tls = nullptr;
    StubListener* m_plain = nullptr;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, Route> m_routes;
    QStringList m_demoFirmware;
    QList<StubRequest> m_log;
};

namespace StubCertificates {
// Makes a test CA ("ca.crt", "ca.key") and a server certificate for 127.0.0.1 and localhost signed by
// it ("server.crt", "server.key") in dir with the openssl command line.
bool make(const QString& dir, QString* error = nullptr);
} // namespace StubCertificates
