#pragma once

#include "discovery/records/ZvNvrCtrl.h"
#include "nvr/NvrControlSession.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class Clock;
class DeviceTable;
class DiscoveryService;
class IpcActivationRun;
class NvrNetworkPanel;
class NvrStatusPanel;
class NvrUpgradePanel;
class OperationLogView;
class QPushButton;
class QStackedWidget;

// The recorder page: the stack of NVR sub-pages, the recorder list fed by discovery and by the
// recorders' own control protocol, and the recorder batches (reboot, reset, time setting) with their
// operation log and summaries. The work is done by NvrControlSession; this panel shows it.
class NvrMainPanel : public QWidget
{
    Q_OBJECT

public:
    // Without a session the panel opens one on this computer's adapters; without a discovery service
    // only the control protocol's search fills the list.
    explicit NvrMainPanel(QWidget* parent = nullptr, DiscoveryService* discovery = nullptr,
                          NvrControlSession* session = nullptr, const Clock* clock = nullptr);
    ~NvrMainPanel() override;

    int currentPage() const { return m_currentPage; }
    QString userName() const { return m_user; }
    QString password() const { return m_password; }
    DeviceTable* recorderTable() const { return m_table; }
    NvrNetworkPanel* networkPanel() const { return m_network; }
    NvrStatusPanel* statusPanel() const { return m_status; }
    OperationLogView* operationLog() const { return m_log; }
    NvrControlSession* session() const { return m_session; }
    QList<ZvNvrCtrl> recorders() const { return m_recorders.values(); }
    NvrUpgradePanel* upgradePanel() const { return m_upgradePanel; }
    // Replaces the modal boxes (tests, scripted screenshots): title, text, failure.
    void setMessageSink(std::function<void(const QString&, const QString&, bool)> sink)
    {
        m_messageSink = std::move(sink);
    }
    // Replaces the dialog that asks for the new password of an activation (tests, scripted screenshots).
    void setActivationPasswordPrompt(std::function<QString()> prompt)
    {
        m_activationPrompt = std::move(prompt);
    }

    void retranslate();

public slots:
    // A firmware file the online catalogue downloaded for the upgrade page.
    void setUpgradeFirmwareFile(const QString& path);
    void setCurrentPage(int nIndex);
    void on_refresh();
    void on_searchTextChanged(const QString& sSearch);
    void on_passwordChanged(const QString& passwd);
    void on_userChanged(const QString& user);
    void nvrModifyBatch(const QList<ZvNvrCtrl>& nvrs);
    void nvrRebootBatch(int nUdppSearchCnt, const QList<QString>& macs);
    void nvrResetBatch(int nUdppSearchCnt, const QList<QString>& macs);
    void nvrSetSystemTimeBatch(const QList<QString>& macs, const NvrSystemTime& time);
    void showMessageBox(const QString& title, const QString& text, bool failure = false);

signals:
    void firmwareCatalogueRequested();
    void showMessage(const QString& title, bool refresh, int type);
    void insertNvrItem(const ZvNvrCtrl& nvr);
    void updateNvrItem(const ZvNvrCtrl& nvr);
    void deleteAllNvrItem();
    void searchNvr(const QString& text);
    void sig_LOG(const QString& message, bool bRed, const QString& percent, bool bNeedTimeStamp);
    void nvrModifyFinished();
    void nvrRebootFinished();
    void nvrResetFinished();
    void updateSysTimeDone(bool bIsSuccess);

private:
    static constexpr int kUpgradePage = 2;
    QWidget* buildControlPage();
    QWidget* placeholderPage(const char* objectName);
    QWidget* buildUpgradePage();
    void addRecorder(const ZvNvrCtrl& nvr);
    void runBatch(NvrBatchKind kind, const QList<QString>& macs, const NvrSystemTime& time = NvrSystemTime());
    void onBatchLine(const NvrBatchLine& line);
    void activateRecorders(const QStringList& macs);

    std::unique_ptr<NvrControlSession> m_ownSession;
    NvrControlSession* m_session = nullptr;
    DiscoveryService* m_discovery = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<int, QWidget*> m_pages;
    DeviceTable* m_table = nullptr;
    NvrNetworkPanel* m_network = nullptr;
    NvrStatusPanel* m_status = nullptr;
    OperationLogView* m_log = nullptr;
    NvrUpgradePanel* m_upgradePanel = nullptr;
    QPushButton* m_rebootButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_timeButton = nullptr;
    QHash<QString, ZvNvrCtrl> m_recorders; // by upper-case MAC
    int m_currentPage = 0;
    QString m_user = QStringLiteral("admin");
    QString m_password;
    QString m_search;
    std::function<void(const QString&, const QString&, bool)> m_messageSink;
    std::function<QString()> m_activationPrompt;
    IpcActivationRun* m_activation = nullptr;
};
