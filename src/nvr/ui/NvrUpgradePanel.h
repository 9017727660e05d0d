#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/upgrade/NvrUpgradeRun.h"
#include "nvr/upgrade/UpgradeParam.h"
#include "widgets/ui/MessageTipBox.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>

class DeviceTable;
class OperationLogView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The recorder upgrade page: firmware upgrade of the checked recorders (through the recorder library,
// or the recovery upload for recorders that refuse its login), reboot and reset. Each recorder's
// progress and result show in its row and in the page's log. The work runs in the core
// (NvrUpgradeRun); this page checks the inputs, asks and shows.
class NvrUpgradePanel final : public QWidget
{
    Q_OBJECT

public:
    using Asker = std::function<bool(MessageTipBox::Kind kind, const QString& title, const QString& text)>;
    using ChooserOpener = std::function<void()>;

    // login: the recorder page's user and password, read when a batch starts.
    explicit NvrUpgradePanel(std::function<NvrLogin()> login, QWidget* parent = nullptr);
    ~NvrUpgradePanel() override;

    void setAsker(Asker asker) { m_ask = std::move(asker); }
    // Replaces the chooser dialog (tests).
    void setChooserOpener(ChooserOpener opener) { m_openChooser = std::move(opener); }
    // The recovery upload's context (adapters, device text, time-outs); by default from this computer.
    void setRecoveryContext(const NvrRecoveryContext& context)
    {
        m_recovery = context;
        m_ownRecovery = true;
    }
    DeviceTable* table() const { return m_table; }
    OperationLogView* log() const { return m_log; }
    NvrUpgradeRun& run() { return m_run; }
    QLineEdit* pathField() const { return m_path; }

    void retranslate();

public slots:
    void insertItem(const ZvNvrCtrl& nvrCtrl);
    void updateItem(const ZvNvrCtrl& nvrCtrl);
    void deleteAllItem();
    void searchItem(const QString& text);
    void on_upgradeButton_clicked(bool bSecondUpgrade = false);
    void on_rebootButton_clicked();
    void on_resetButton_clicked();
    void on_openButton_clicked();
    void slot_setBrowseFile(const QString& filename, const QString& archive = QString());
    // A firmware file downloaded from the online catalogue: a ".zip" is unpacked as the chooser does.
    void setDownloadedFirmware(const QString& path);
    void onFilePathTextChanged(const QString& text);
    void nvrUpgradeBatch(const QList<UpgradeParam>& params);

signals:
    void rebootBatch(int nUdppSearchCnt, const QList<QString>& macs);
    void resetBatch(int nUdppSearchCnt, const QList<QString>& macs);
    void upgradeBatch(const QList<UpgradeParam>& params);
    void nvrUpgradeFinished();
    // The online catalogue belongs to the shell, which answers with setDownloadedFirmware().
    void firmwareCatalogueRequested();

private:
    void buildForm();
    bool ask(MessageTipBox::Kind kind, const QString& text);
    void setRunning(bool running);
    void onRecorderFinished(const NvrUpgradeLine& line);

    std::function<NvrLogin()> m_login;
    Asker m_ask;
    ChooserOpener m_openChooser;
    NvrRecoveryContext m_recovery;
    bool m_ownRecovery = false;
    NvrUpgradeRun m_run;
    QHash<QString, ZvNvrCtrl> m_recorders; // by upper-case MAC
    QString m_archive;                     // the ".zip" the chosen image came from
    DeviceTable* m_table = nullptr;
    OperationLogView* m_log = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_online = nullptr;
    QCheckBox* m_restoreAfter = nullptr;
    QCheckBox* m_keepIp = nullptr;
    QCheckBox* m_keepUser = nullptr;
    QPushButton* m_upgrade = nullptr;
    QPushButton* m_reboot = nullptr;
    QPushButton* m_reset = nullptr;
};
