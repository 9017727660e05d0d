#pragma once

#include "ipc/IpcUpgradeRun.h"
#include "widgets/ui/MessageTipBox.h"

#include <QWidget>
#include <functional>

class IpcDeviceLists;
class IpcDeviceTable;
class IpcPageHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The camera upgrade page: firmware upgrade in one or two passes, configuration upload, reboot and
// reset of the checked cameras, each camera's progress and result in its row and in the log. The
// runs live in the core (IpcUpgradeRun); this page checks the inputs, asks and shows.
class IpcUpgradePanel final : public QWidget
{
    Q_OBJECT

public:
    using Asker = std::function<bool(MessageTipBox::Kind kind, const QString& title, const QString& text)>;
    using FileChooser = std::function<QStringList()>;

    IpcUpgradePanel(IpcDeviceLists& lists, IpcPageHost& host, QWidget* parent = nullptr);
    ~IpcUpgradePanel() override;

    void setAsker(Asker asker) { m_ask = std::move(asker); }
    void setFileChooser(FileChooser chooser) { m_chooseFiles = std::move(chooser); }
    IpcDeviceTable& table() { return *m_table; }
    IpcUpgradeRun& run() { return m_run; }

    void retranslate();

signals:
    // The firmware catalogue was asked for; whoever opens it answers with slot_setBrowseFile.
    void firmwareCatalogueRequested();

public slots:
    void on_upgradePushButton_clicked(bool bSecondUpgrade = false);
    void on_pushButton_upgradeTwice_clicked();
    void on_browsePushButton_clicked();
    void slot_getOpenFiles(const QStringList& filenames);
    void onIpcFirmwareListPushButtonClicked();
    void slot_setBrowseFile(const QString& filename);
    // 0: every camera found; 1: the activated cameras on the adapters' subnets.
    void on_filterComboBox_activated(int index);
    void on_uploadPushButton_clicked();
    void on_rebootPushButton_clicked();
    void on_restorePushButton_clicked();
    void onKeepIpClicked(bool checked);
    void onKeepUserClicked(bool checked);
    void on_cancelPushButton_clicked();
    // Answers the preview page with returnIsUpgrading.
    void OnCheckIsUpgrading();

signals:
    // Whether a firmware upgrade runs and the MACs of its cameras.
    void returnIsUpgrading(bool bIsUpgradeing, const QStringList& ipcMacList);
    // A camera is about to be upgraded: a preview of it must end first.
    void checkIsPreviewing(const QString& IpcMac);

private:
    void buildForm();
    bool ask(MessageTipBox::Kind kind, const QString& text);
    void warn(const QString& text);
    QStringList addressesOf(const QStringList& macs) const;
    QStringList listedAddresses() const;
    void startRun(IpcUpgradeRun::Kind kind, const QStringList& macs, const QStringList& files);
    void setRunning(bool running);
    void onCameraLine(int index, const QString& text, bool failure, bool interim);
    void onFinished(const QString& title, const QString& summary);

    IpcDeviceLists& m_lists;
    IpcPageHost& m_host;
    RebootQueue& m_queue;
    IpcUpgradeRun m_run;
    QVector<CameraTarget> m_cameras;
    Asker m_ask;
    FileChooser m_chooseFiles;

    IpcDeviceTable* m_table = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_firmware = nullptr;
    QCheckBox* m_restoreAfter = nullptr;
    QPushButton* m_upgrade = nullptr;
    QPushButton* m_upgradeTwice = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_reboot = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_keepIp = nullptr;
    QCheckBox* m_keepUser = nullptr;
    QPushButton* m_cancel = nullptr;
    QComboBox* m_filter = nullptr;
    QProgressBar* m_progress = nullptr;
};
