#pragma once

#include "ipc/IpcActivationRun.h"
#include "ipc/settings/IpcCameraJob.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>
#include <QWidget>

class DiscoveryService;
class IpcDeviceTable;
class IpcPageHost;
class IpcSettingGroupPage;
class IpcSettingUser;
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
    IpcSettingUser* userPage() const { return m_user; }
    IpcActivationRun& questionRun() { return m_questions; }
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
    // A camera's settings, page by page, in the order they are read. The records are the camera
    // library's records as the settings document names them.
    void signalForSetAudioEnable(int nSelectRowCnt, int nCheckAudio);
    void signalForSetAudioInfo(const QString& model, bool flag, const QJsonObject& audioConfig,
                               const QJsonObject& audioOptions);
    void signalForsetIpcDeviceName(const QString& sDevideName);
    void signalForsetIpcTime(const QJsonObject& systemDate);
    void signalForsetIpcPort(int nHttpPort, int nRtspPort);
    void signalForsetIpcDDns(const QJsonObject& ddns);
    void signalForsetUpnpChecked(bool bEnable);
    void signalForsetUpnpMapping(int nChecked);
    void signalForsetDHCPChecked(bool bEnable);
    void signalForInitFisheyePage(const QJsonObject& fisheye);
    void signalForInitFisheyeVideo(const QJsonObject& fisheyeVideo);
    void signalForInitMainStream(const QJsonObject& videoConfig, bool bCxx65Lencorrect,
                                 bool bC5xxReduceStuttering, int nPowerFrequence, const QString& sModel,
                                 const QString& sSoftWareVer, bool bIsNewVersion);
    void signalForInitSubStream(const QJsonObject& videoConfig, bool bCxx65Lencorrect,
                                bool bC5xxReduceStuttering, int nPowerFrequence, const QString& sModel,
                                const QString& sSoftWareVer, bool bIsNewVersion);
    void signalForInitThirdStream(const QJsonObject& videoConfig, bool bCxx65Lencorrect,
                                  bool bC5xxReduceStuttering, int nPowerFrequence, const QString& sModel,
                                  const QString& sSoftWareVer, bool bIsNewVersion);
    void signalForInitOsdInfo(const QJsonObject& osd);
    void signalForInitUserSqa(const QJsonArray& questions);
    // The last of the load signals: every page has what could be read.
    void setClickFinish(bool ok);
    // A camera's settings are in the pages (or its load failed).
    void loadFinished(bool ok);
    // From the load worker; handled on the panel's thread.
    void cameraRead(const IpcCameraJobResult& result, const QJsonObject& pages, QPrivateSignal);

public slots:
    void saveParameter();
    void loadCamera(const QString& mac);

private:
    void onLoaded(const IpcCameraJobResult& result, const QJsonObject& pages);
    void emitLoadSignals(const QJsonObject& pages);
    void writeCheckedCameras(int tab);
    // The User page: the security questions to every checked camera, in batches.
    void writeQuestions(const QStringList& macs);
    void setBusy(bool busy);

    DiscoveryService& m_service;
    IpcPageHost& m_host;
    IpcDeviceTable* m_table = nullptr;
    QTabWidget* m_tabs = nullptr;
    IpcSettingVideo* m_video = nullptr;
    IpcSettingUser* m_user = nullptr;
    IpcActivationRun m_questions;
    QVector<IpcSettingGroupPage*> m_groupPages; // by tab, null for video and advance
    QLabel* m_busy = nullptr;
    QLabel* m_current = nullptr;
    IpcSettingsBatch* m_batch = nullptr;
    QVector<IpcCameraTarget> m_writing; // the cameras of the running batch, by row
    QThreadPool m_loadPool;
    int m_loading = 0;
};
