#pragma once

#include "online/OnlineSettings.h"

#include <QObject>
#include <QThread>
#include <QUrl>

class DownloadConfig;
class DownloadManager;
class QNetworkAccessManager;

// Keeps the local copy of the news banner up to date: the remote description first (on its worker
// thread), then the pictures of the slots whose entry changed. Reports the pictures on disk.
class NewsBanner final : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        QString picture; // "news_%1.png" in the news folder
        QUrl link;       // http(s) only; the web site when the entry has none
    };

    NewsBanner(QNetworkAccessManager* network, const OnlineSettings& settings, const QString& folder,
               QObject* parent = nullptr);
    ~NewsBanner() override;

    // "newsPictures" in the program's folder for written files.
    static QString defaultFolder();

    // The pictures on disk now, in slot order.
    QList<Item> items() const;
    DownloadManager* manager() const { return m_manager; }

public slots:
    void start();

signals:
    void newsChanged(const QList<NewsBanner::Item>& items);
    void runFinished();

private:
    void onConfigFinished(bool ok);

    OnlineSettings m_settings;
    QString m_folder;
    QThread m_thread;
    DownloadConfig* m_config;
    DownloadManager* m_manager;
};
