#pragma once

#include "online/BoundedGet.h"
#include "online/OnlineSettings.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// Fetches the banner's remote description into "webconfig_0.txt" of the news folder and, when it
// arrived whole with status 200, makes it "webconfig.txt". A failure keeps the previous description.
// Lives on a worker thread of its own and is started by a queued call of startDownload.
class DownloadConfig final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 64LL * 1024;

    DownloadConfig(const OnlineSettings& settings, const QString& folder, QObject* parent = nullptr);

public slots:
    void startDownload(const QUrl& url);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished(const BoundedGet::Result& result);

signals:
    // ok: "webconfig.txt" now holds the new description.
    void finished(bool ok);

private:
    OnlineSettings m_settings;
    QString m_folder;
    QNetworkAccessManager* m_network = nullptr;
    BoundedGet* m_get = nullptr;
};
