/*
 * Downloads one URL into memory with a byte limit and a stall watch. start replaces any running
 * request. Each chunk is checked for status and size, and a breach aborts the reply with a reason.
 * finished turns the reply into one Result whose body is set only when it counts as ok. An
 * explicit abort drops the reply with no finished signal.
 */
#include "online/BoundedGet.h"

#include "online/OnlineSettings.h"
#include "online/StallWatch.h"

#include <QNetworkAccessManager>

BoundedGet::BoundedGet(QNetworkAccessManager* network, const OnlineSettings& settings, qint64 maxBytes,
                       Clock& clock, QObject* parent)
    : QObject(parent), m_network(network), m_settings(settings), m_maxBytes(maxBytes),
      m_stall(new StallWatch(settings.stallTimeoutMs, clock, this))
{
    // A stall goes through fail, so its reason reaches finished like any other abort.
    connect(m_stall, &StallWatch::stalled, this, [this] { fail(QStringLiteral("the transfer stalled")); });
}

void BoundedGet::start(const QUrl& url)
{
    // A running reply is dropped silently first, so only the newest request reports.
    abort();
    m_body.clear();
    m_abortReason.clear();
    m_reply = m_network->get(m_settings.request(url));
    connect(m_reply, &QNetworkReply::readyRead, this, &BoundedGet::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedGet::onFinished);
    // Each progress report and each chunk count as activity for the stall watch.
    connect(m_reply, &QNetworkReply::downloadProgress, m_stall, &StallWatch::touch);
    m_stall->start();
}

void BoundedGet::abort()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared and disconnected before the abort, so onFinished does not run for a reply dropped on
    // purpose.
    m_reply.clear();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_stall->stop();
}

void BoundedGet::fail(const QString& error)
{
    if (!m_reply)
        return;
    m_abortReason = error;
    m_reply->abort(); // finishes the reply, which reports the reason
}

void BoundedGet::onReadyRead()
{
    m_stall->touch();
    // The status is checked on every chunk, so a non-200 body is never buffered.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    // The sum is checked before appending, so the body never exceeds m_maxBytes. With a limit of
    // 1000, 900 bytes buffered and a 200-byte chunk, the reply is aborted.
    if (m_body.size() + chunk.size() > m_maxBytes) {
        fail(QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes));
        return;
    }
    m_body += chunk;
}

void BoundedGet::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    m_stall->stop();
    reply->deleteLater();
    Result result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reason set by fail takes precedence over the reply's own abort error.
    if (!m_abortReason.isEmpty())
        result.error = m_abortReason;
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (result.httpStatus != 200)
        result.error = QStringLiteral("HTTP status %1").arg(result.httpStatus);
    if (result.ok())
        result.body = m_body;
    // Cleared either way, so a refused body does not stay until the next start.
    m_body.clear();
    emit finished(result);
}
