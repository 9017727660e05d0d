/*
 * Refreshes the news pictures in two stages: DownloadConfig, on the private worker thread, fetches
 * the remote description, then onConfigFinished compares it slot by slot with the local one and
 * queues each changed slot's picture on the DownloadManager. A run ends with runFinished, sent by
 * onConfigFinished when the fetch fails or nothing was queued, and otherwise when the manager
 * finishes; items() reads the pictures on disk.
 */
#include "online/NewsBanner.h"

#include "base/AppPaths.h"
#include "online/DownloadConfig.h"
#include "online/DownloadManager.h"

#include <QFileInfo>

NewsBanner::NewsBanner(QNetworkAccessManager* network, const OnlineSettings& settings, const QString& folder,
                       QObject* parent)
    : QObject(parent), m_settings(settings), m_folder(folder), m_config(new DownloadConfig(settings, folder)),
      m_manager(new DownloadManager(network, settings, folder, this))
{
    m_thread.setObjectName(QStringLiteral("news config"));
    m_config->moveToThread(&m_thread);
    // m_config has no parent, so it is deleted once the thread finishes, which the destructor
    // brings about with quit().
    connect(&m_thread, &QThread::finished, m_config, &QObject::deleteLater);
    // Queued so that onConfigFinished runs on this object's thread, not on the worker.
    connect(m_config, &DownloadConfig::finished, this, &NewsBanner::onConfigFinished, Qt::QueuedConnection);
    connect(m_manager, &DownloadManager::finished, this, [this] {
        emit newsChanged(items());
        emit runFinished();
    });
    m_thread.start();
}

NewsBanner::~NewsBanner()
{
    m_thread.quit();
    m_thread.wait();
}

QString NewsBanner::defaultFolder()
{
    return AppPaths::filePath(QStringLiteral("newsPictures"));
}

void NewsBanner::start()
{
    emit newsChanged(items());
    // Invoked by name and queued because m_config lives on the worker thread.
    QMetaObject::invokeMethod(m_config, "startDownload", Qt::QueuedConnection,
                              Q_ARG(QUrl, m_settings.newsUrl(QStringLiteral("webconfig.txt"))));
}

void NewsBanner::onConfigFinished(bool ok)
{
    if (!ok) {
        emit runFinished();
        return;
    }
    const QString local = m_folder + QStringLiteral("/localconfig.txt");
    const QString web = m_folder + QStringLiteral("/webconfig.txt");
    bool queued = false;
    for (int slot = 1; slot <= DownloadManager::kSlots; ++slot) {
        const NewsEntry remote = readNewsEntry(web, slot);
        const NewsEntry current = readNewsEntry(local, slot);
        // A slot is unchanged when both picture and link match; e.g. when only slot 3's link
        // differs, only 3.png is queued.
        if (remote.picture == current.picture && remote.link == current.link)
            continue;
        m_manager->append(m_settings.newsUrl(QStringLiteral("%1.png").arg(slot)), slot);
        queued = true;
    }
    if (!queued)
        emit runFinished();
}

QList<NewsBanner::Item> NewsBanner::items() const
{
    QList<Item> list;
    const QString local = m_folder + QStringLiteral("/localconfig.txt");
    for (int slot = 1; slot <= DownloadManager::kSlots; ++slot) {
        const QString picture = m_folder + QStringLiteral("/news_%1.png").arg(slot);
        if (!QFileInfo(picture).isFile())
            continue;
        const QUrl link(readNewsEntry(local, slot).link, QUrl::StrictMode);
        list << Item{picture, isWebAddress(link) ? link : m_settings.website};
    }
    return list;
}
