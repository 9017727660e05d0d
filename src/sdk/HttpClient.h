#pragma once

#include "base/Clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// One HTTP request to a device. The URL never carries credentials: they go in an Authorization header.
struct HttpRequest
{
    QByteArray method = "GET";
    QByteArray url; // scheme://host:port/path?query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString bodyFile; // when set, the body streams from this file instead
    int connectTimeoutMs = 5000;
    // Ends the request when nothing moved in either direction for this long; a slow but steady
    // upload of 64 MB is never cut.
    int inactivityTimeoutMs = 10000;
    qint64 maxReplyBytes = 1 << 20;
    // Cameras carry self-signed certificates.
    bool verifyPeer = false;
    std::function<void(qint64 sent, qint64 total)> uploadProgress; // called on the client's thread
    const std::atomic_bool* cancel = nullptr;
};

struct HttpResponse
{
    enum class Error
    {
        None,
        ConnectFailed,
        TimedOut,
        TooLarge,
        Cancelled,
        BadRequest,
        Failed
    };
    Error error = Error::Failed;
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    bool ok() const { return error == Error::None; }
};

const char* httpErrorText(HttpResponse::Error error);

// Runs every transfer of the process on one thread through libcurl's multi interface, so that 20
// uploads at once cost one thread and stream from disk. perform() blocks its caller until the reply,
// a time-out or a cancel.
class HttpClient
{
public:
    explicit HttpClient(Clock& clock = Clock::system());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse perform(const HttpRequest& request);

    static HttpClient& shared();

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};
