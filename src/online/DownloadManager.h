#pragma once

#include "online/BoundedGet.h"
#include "online/OnlineSettings.h"

#include <QMap>
#include <QObject>
#include <QQueue>
#include <QUrl>

class QNetworkAccessManager;

// Fetches the news pictures one after another in the order appended. When every queued picture
// arrived (status 200, within the size cap), the slots whose remote entry changed take their new
// picture and "localconfig.txt" records it; otherwise nothing on disk changes.
class DownloadManager final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSlots = 5;
    static constexpr qint64 kMaxPictureBytes = 8LL * 1024 * 1024;

    DownloadManager(QNetworkAccessManager* network, const OnlineSettings& settings, const QString& folder,
                    QObject* parent = nullptr);

    bool isRunning() const { return m_running; }

public slots:
    void append(const QUrl& url, int index);
    void startNextDownload();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished(const BoundedGet::Result& result);

signals:
    void finished();
    void sig_speed(QString& speed);
    void sig_size(qint64 bytes);
    // The run's log lines ("Downloading ...", "%d/%d files downloaded successfully").
    void logLine(const QString& line);

private:
    struct Pending
    {
        QUrl url;
        int index;
    };
    void log(const QString& line);
    void updateBanner();

    OnlineSettings m_settings;
    QString m_folder;
    BoundedGet* m_get;
    QQueue<Pending> m_queue;
    QMap<int, QString> m_downloaded; // slot -> file that arrived in this run
    Pending m_current{};
    QString m_currentFile;
    bool m_running = false;
    int m_downloadedCount = 0;
    int m_totalCount = 0;
};

// For slot 1..5 of localconfig.txt: the picture's identity and its link ("default" when missing).
struct NewsEntry
{
    QString picture;
    QString link;
};
NewsEntry readNewsEntry(const QString& configFile, int slot);
