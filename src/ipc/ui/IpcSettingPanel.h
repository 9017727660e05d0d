#pragma once

#include "ipc/settings/IpcCameraJob.h"

#include <QJsonObject>
#include <QThreadPool>
#include <QWidget>

class DiscoveryService;
class IpcDeviceTable;
class IpcPageHost;
class IpcSettingGroupPage;
class IpcSettingVideo;
class IpcSettingsBatch;
class QLabel;
class QTabWidget;

// The camera settings page: a click reads one camera's settings into the tabs; a save writes the
// current tab to every checked camera, each camera's outcome in its row and in the log.
class IpcSettingPanel final : public QWidget
{
    Q_OBJECT

public:
    enum Tab
    {
        VideoTab,
        AudioTab,
        SystemTab,
        UserTab,
        OsdTab,
        NetworkTab,
        FisheyeTab,
        AdvanceTab,
        TabCount
    };

    IpcSettingPanel(DiscoveryService& service, IpcPageHost& host, QWidget* parent = nullptr);
    ~IpcSettingPanel() override;

    IpcDeviceTable* table() const { return m_table; }
    IpcSettingVideo* videoPage() const { return m_video; }
    QTabWidget* tabs() const { return m_tabs; }
    bool isBusy() const;

    void retranslate();

signals:
    void savePageVideo();
    void savePageAudio();
    void savePageSystem();
    void savePageUser();
    void savePageOSD();
    void savePageNetwork();
    void savePageFisheye();
    // A camera's settings are in the pages (or its load failed).
    void loadFinished(bool ok);
    // From the load worker; handled on the panel's thread.
    void cameraRead(const IpcCameraJobResult& result, const QJsonObject& pages, QPrivateSignal);

public slots:
    void saveParameter();
    void loadCamera(const QString& mac);

private:
    void onLoaded(const IpcCameraJobResult& result, const QJsonObject& pages);
    void writeCheckedCameras(int tab);
    void setBusy(bool busy);

    DiscoveryService& m_service;
    IpcPageHost& m_host;
    IpcDeviceTable* m_table = nullptr;
    QTabWidget* m_tabs = nullptr;
    IpcSettingVideo* m_video = nullptr;
    QVector<IpcSettingGroupPage*> m_groupPages; // by tab, null for video and advance
    QLabel* m_busy = nullptr;
    QLabel* m_current = nullptr;
    IpcSettingsBatch* m_batch = nullptr;
    QVector<IpcCameraTarget> m_writing; // the cameras of the running batch, by row
    QThreadPool m_loadPool;
    int m_loading = 0;
};
