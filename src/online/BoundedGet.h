#pragma once

#include "base/Clock.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

struct OnlineSettings;
class QNetworkAccessManager;
class StallWatch;

// One GET whose whole answer is kept in memory: for the small documents of the online services
// (version answer, firmware directory page, news configuration and pictures). The body is capped,
// a stalled transfer ends, and only a final 200 counts as an answer.
class BoundedGet final : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        int httpStatus = 0;
        QByteArray body; // only for status 200
        QString error;   // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    BoundedGet(QNetworkAccessManager* network, const OnlineSettings& settings, qint64 maxBytes,
               Clock& clock = Clock::system(), QObject* parent = nullptr);

    void start(const QUrl& url);
    void abort();
    bool isRunning() const { return !m_reply.isNull(); }
    StallWatch* stallWatch() const { return m_stall; }

signals:
    void finished(const BoundedGet::Result& result);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);

    QNetworkAccessManager* m_network;
    const OnlineSettings& m_settings;
    qint64 m_maxBytes;
    StallWatch* m_stall = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QString m_abortReason;
};
