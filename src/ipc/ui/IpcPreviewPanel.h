#pragma once

#include "ipc/preview/LivePreview.h"
#include "ipc/preview/PreviewRecords.h"
#include "ipc/preview/PreviewTuning.h"

#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class DiscoveryService;
class IpcDeviceTable;
class IpcPageHost;
class IpcPreviewDisplay;
class IpcPreviewEnhancement;
class IpcPreviewImage;
class PreviewTuningForm;
class QPushButton;
class QStackedWidget;
class VideoWidget;

// The preview page: the live picture of the first checked camera and the Image, Display and
// Enhancement sub-pages that tune the picture of every checked camera at once, with Save, Cancel and
// Default. A camera that the upgrade page is upgrading is not played.
class IpcPreviewPanel final : public QWidget
{
    Q_OBJECT

public:
    using Warner = std::function<void(const QString& title, const QString& text)>;

    // calls: the live-play calls of the camera library (tests put their own in).
    IpcPreviewPanel(DiscoveryService& service, IpcPageHost& host, QWidget* parent = nullptr,
                    LivePlayCalls calls = {&Zv_IpcClient_LivePlay, &Zv_IpcClient_StopLivePlay},
                    std::unique_ptr<PreviewTuningQueue> tuning = nullptr);
    ~IpcPreviewPanel() override;

    void setWarner(Warner warner) { m_warn = std::move(warner); }
    IpcDeviceTable* table() const { return m_table; }
    VideoWidget* video() const { return m_video; }
    QPushButton* playButton() const { return m_play; }
    IpcPreviewImage* imagePage() const { return m_image; }
    IpcPreviewDisplay* displayPage() const { return m_display; }
    IpcPreviewEnhancement* enhancementPage() const { return m_enhancement; }
    PreviewTuningQueue& tuning() const { return *m_tuning; }
    bool isPlaying() const { return m_preview->isPlaying(); }

    void retranslate();

signals:
    // Asks the upgrade page which cameras it upgrades; answered through ReturnIsUpgrading.
    void checkIsUpgrading();
    void savePageImage();
    void savePageDisplay();
    void savePageEnhancement();

public slots:
    void OnBtnPlay();
    void OnBtnSave();
    void OnBtnCancel();
    void OnBtnDefault();
    void on_pushButton_image_clicked();
    void on_pushButton_display_clicked();
    void on_pushButton_enhancement_clicked();
    void CheckPreview(const QString& ipcMac);
    void ReturnIsUpgrading(bool bIsUpgradeing, const QStringList& ipcMacList);
    void restore();
    // Reads a camera's picture settings into the sub-pages.
    void loadCamera(const QString& mac);

private:
    PreviewTuningForm* currentForm() const;
    QVector<IpcCameraTarget> checkedTargets() const;
    void save(TuningPage page);
    void log(const PreviewLogLine& line);
    void showPlaying(bool playing);
    void showPage(int index);

    DiscoveryService& m_service;
    IpcPageHost& m_host;
    Warner m_warn;
    IpcDeviceTable* m_table = nullptr;
    VideoWidget* m_video = nullptr;
    std::unique_ptr<LivePreview> m_preview; // after the video widget it feeds
    std::unique_ptr<PreviewTuningQueue> m_tuning;
    QPushButton* m_play = nullptr;
    QVector<QPushButton*> m_pageButtons;
    QStackedWidget* m_pages = nullptr;
    IpcPreviewImage* m_image = nullptr;
    IpcPreviewDisplay* m_display = nullptr;
    IpcPreviewEnhancement* m_enhancement = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_default = nullptr;
    PreviewRecords m_loaded; // the records of the camera the sub-pages show, as read
    bool m_upgrading = false;
    QStringList m_upgradingMacs;
};
