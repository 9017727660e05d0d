/*
 * Runs a queue of news-picture downloads through one shared BoundedGet, one request at a time.
 * append queues items and starts a run, downloadFinished saves each body with QSaveFile under its
 * URL's file name and calls startNextDownload, and an empty queue ends the run with finished.
 * m_downloaded maps each slot to the file that arrived, and only when every queued item succeeded
 * does updateBanner move those files to news_<slot>.png and record them in localconfig.txt.
 */
#include "online/DownloadManager.h"

#include "base/IniFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

// Missing keys read as "default", so two files that both lack a slot compare equal in
// updateBanner.
NewsEntry readNewsEntry(const QString& configFile, int slot)
{
    const QSettings file(configFile, QSettings::IniFormat);
    const QString fallback = QStringLiteral("default");
    return {file.value(QStringLiteral("NEWS/PICTURE%1").arg(slot), fallback).toString(),
            file.value(QStringLiteral("WEB/LINK%1").arg(slot), fallback).toString()};
}

DownloadManager::DownloadManager(QNetworkAccessManager* network, const OnlineSettings& settings,
                                 const QString& folder, QObject* parent)
    : QObject(parent), m_settings(settings), m_folder(folder),
      m_get(new BoundedGet(network, m_settings, kMaxPictureBytes, Clock::system(), this))
{
    connect(m_get, &BoundedGet::finished, this, &DownloadManager::downloadFinished);
}

void DownloadManager::log(const QString& line)
{
    qDebug().noquote() << line.trimmed();
    emit logLine(line);
}

void DownloadManager::append(const QUrl& url, int index)
{
    // Indexes outside 1..kSlots are dropped without counting toward the run's total.
    if (index < 1 || index > kSlots)
        return;
    // Only the first append of an idle run resets the counters; the start is deferred to the event
    // loop so further appends made in the same pass join this run.
    if (m_queue.isEmpty() && !m_running) {
        m_running = true;
        m_downloaded.clear();
        m_downloadedCount = 0;
        m_totalCount = 0;
        QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
    }
    m_queue.enqueue({url, index});
    ++m_totalCount;
}

void DownloadManager::startNextDownload()
{
    if (m_queue.isEmpty()) {
        log(QStringLiteral("%1/%2 files downloaded successfully\n").arg(m_downloadedCount).arg(m_totalCount));
        m_running = false;
        emit finished();
        return;
    }
    m_current = m_queue.dequeue();
    const QString name = QFileInfo(m_current.url.path()).fileName();
    m_currentFile = m_folder + QLatin1Char('/') + name;
    // Names starting with "news_" are refused because updateBanner names its own files
    // news_<slot>.png. The skipped item still counts in m_totalCount, so that run never reaches
    // the full count and the banner stays unchanged.
    if (name.isEmpty() || name.startsWith(QLatin1String("news_"))) {
        log(QStringLiteral("Problem opening save file '%1' for download '%2': %3\n")
                .arg(m_currentFile, m_current.url.toDisplayString(), QStringLiteral("not a picture name")));
        QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
        return;
    }
    log(QStringLiteral("Downloading %1...\n").arg(m_current.url.toDisplayString()));
    m_get->start(m_current.url);
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // A negative total means unknown, so the received count is reported instead.
    emit sig_size(bytesTotal >= 0 ? bytesTotal : bytesReceived);
}

void DownloadManager::downloadFinished(const BoundedGet::Result& result)
{
    if (!result.ok()) {
        log(QStringLiteral("Failed: %1\n").arg(result.error));
    } else {
        QSaveFile file(m_currentFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(result.body) != result.body.size() ||
            !file.commit()) {
            log(QStringLiteral("Problem opening save file '%1' for download '%2': %3\n")
                    .arg(m_currentFile, m_current.url.toDisplayString(), file.errorString()));
        } else {
            log(QStringLiteral("Download Picture Succeeded.\n"));
            m_downloaded.insert(m_current.index, m_currentFile);
            ++m_downloadedCount;
            // Example: three appended and one fails, so the count stops at 2 of 3 and updateBanner
            // never runs.
            if (m_downloadedCount == m_totalCount)
                updateBanner();
        }
    }
    startNextDownload();
}

void DownloadManager::updateBanner()
{
    const QString localPath = m_folder + QStringLiteral("/localconfig.txt");
    const QString webPath = m_folder + QStringLiteral("/webconfig.txt");
    if (!IniFile::mayRewrite(localPath))
        return;
    QSettings local(localPath, QSettings::IniFormat);
    for (auto it = m_downloaded.cbegin(); it != m_downloaded.cend(); ++it) {
        const int slot = it.key();
        const NewsEntry remote = readNewsEntry(webPath, slot);
        const NewsEntry current = readNewsEntry(localPath, slot);
        // Slots whose web entry equals the local one keep their current picture, and the
        // downloaded file stays under its URL name.
        if (remote.picture == current.picture && remote.link == current.link)
            continue;
        if (!QFileInfo::exists(it.value()))
            continue;
        const QString picture = m_folder + QStringLiteral("/news_%1.png").arg(slot);
        QFile::remove(picture);
        if (!QFile::rename(it.value(), picture))
            continue;
        // The local entry is only rewritten after the rename succeeded.
        local.setValue(QStringLiteral("NEWS/PICTURE%1").arg(slot), remote.picture);
        local.setValue(QStringLiteral("WEB/LINK%1").arg(slot), remote.link);
    }
    local.sync();
}
