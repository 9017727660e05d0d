/*
 * Fetches the remote description through a BoundedGet capped at kMaxBytes, writes it to a
 * temporary file in the folder and then moves it over the final name. finished carries whether
 * that move succeeded. The network manager and the BoundedGet are created on the first
 * startDownload, so the object must already be on its thread when that slot first runs.
 */
#include "online/DownloadConfig.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

DownloadConfig::DownloadConfig(const OnlineSettings& settings, const QString& folder, QObject* parent)
    : QObject(parent), m_settings(settings), m_folder(folder)
{}

void DownloadConfig::startDownload(const QUrl& url)
{
    // Made here, on the thread this object lives on, so that the replies are handled there too.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_get = new BoundedGet(m_network, m_settings, kMaxBytes, Clock::system(), this);
        connect(m_get, &BoundedGet::finished, this, &DownloadConfig::downloadFinished);
    }
    // A failed mkpath is only logged; the write in downloadFinished then fails and reports false.
    if (!QDir().mkpath(m_folder))
        qDebug() << QStringLiteral("mkpath(%1) failed!").arg(m_folder);
    m_get->start(url);
}

void DownloadConfig::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qDebug() << "total downloadConfig=======" << bytesTotal;
    qDebug() << "sent downloadConfig=======" << bytesReceived;
}

void DownloadConfig::downloadFinished(const BoundedGet::Result& result)
{
    if (!result.ok()) {
        qDebug().noquote() << QStringLiteral("Failed: %1\n").arg(result.error);
        emit finished(false);
        return;
    }
    const QString temporary = m_folder + QStringLiteral("/webconfig_0.txt");
    const QString final = m_folder + QStringLiteral("/webconfig.txt");
    QFile file(temporary);
    // A short write or a failed flush also counts as failure, and the temporary file is removed,
    // so a partial body never reaches the final name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(result.body) != result.body.size() || !file.flush()) {
        qDebug().noquote() << QStringLiteral("Failed: %1\n").arg(file.errorString());
        file.remove();
        emit finished(false);
        return;
    }
    file.close();
    // QFile::rename does not overwrite an existing file, so the old one is removed first; finished
    // then carries the rename's outcome.
    QFile::remove(final);
    emit finished(QFile::rename(temporary, final));
}
