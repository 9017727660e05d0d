#pragma once

#include "ipc/ui/IpcPageHost.h"

#include <QHash>
#include <QWidget>
#include <memory>

class DiscoveryService;
class IpcDeviceLists;
class IpcDeviceTable;
class IpcNetworkPanel;
class IpcUpgradePanel;
class OperationLogView;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTimer;

// The camera page: discovery (one engine per adapter and the camera lists), the stack of camera
// sub-pages that the navigation selects, and the operation log every camera page writes to.
class IpcMainPanel : public QWidget, public IpcPageHost
{
    Q_OBJECT

public:
    // Sub-page indices, as the navigation asks for them.
    enum SubPage
    {
        NetworkPage = 0,
        SettingPage = 1,
        PreviewPage = 2,
        UpgradePage = 3,
        LogPage = 4,
        OemPage = 5,
        MacsnPage = 6,
        OtherPage = 10,
    };
    static const QList<int>& subPages();

    // Builds the panel around service, or around discovery of its own that starts at once when
    // service is null. The panel does not own a service it was given.
    explicit IpcMainPanel(QWidget* parent = nullptr, DiscoveryService* service = nullptr);
    ~IpcMainPanel() override;

    DiscoveryService* discovery() const { return m_service; }
    IpcDeviceLists* lists() const;
    IpcDeviceTable* networkTable() const { return m_networkTable; }
    IpcNetworkPanel* networkPanel() const { return m_networkPanel; }
    OperationLogView* operationLog() const { return m_log; }
    int currentPage() const { return m_currentPage; }
    // Puts a camera page in the place of a sub-page's placeholder; the panel takes ownership.
    void setSubPageWidget(int index, QWidget* page);
    QWidget* subPageWidget(int index) const;

    QString userName() const override { return m_user; }
    QString password() const override { return m_password; }
    void writeLog(const QString& text, bool failure) override;
    void requestRefresh() override;
    QString searchText() const { return m_search; }

    void retranslate();

signals:
    void searchThingChanged(const QString& text);
    void showMessage(const QString& title, const QString& text);
    void refresh();
    void sig_LOG(const QString& text, bool bRed, const QString& percent, bool bNeedTimeStamp);
    void sig_modifyIpcSuccess(const QString& sMac);
    // The file decryption the tool area offers; the main window opens it.
    void decryptFileRequested();
    // The upgrade page asks for the firmware catalogue; the main window opens it.
    void firmwareCatalogueRequested();

public slots:
    void setCurrentPage(int nIndex);
    void showMessageBox(const QString& title, const QString& text);
    void on_refresh();
    void on_clearLogButton_clicked();
    void on_saveLogButton_clicked();
    void on_searchTextChanged(const QString& sSearch);
    void on_passwordChanged(const QString& passwd);
    void on_userChanged(const QString& user);
    void onStackWidgetChanged(int stackIndex);
    void setRefreshInterval();
    // A firmware file chosen in the catalogue, for the upgrade page's path field.
    void setUpgradeFirmwareFile(const QString& path);

private:
    QWidget* buildNetworkPage();
    QWidget* buildPlaceholder(int index);
    void updateCounts(int total, int checked);

    std::unique_ptr<DiscoveryService> m_ownService;
    DiscoveryService* m_service = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<int, QWidget*> m_pages;
    IpcDeviceTable* m_networkTable = nullptr;
    IpcNetworkPanel* m_networkPanel = nullptr;
    IpcUpgradePanel* m_upgradePanel = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_decryptButton = nullptr;
    OperationLogView* m_log = nullptr;
    QSplitter* m_splitter = nullptr;
    QTimer* m_countdown = nullptr;
    int m_currentPage = NetworkPage;
    int m_total = 0;
    int m_checked = 0;
    QString m_user;
    QString m_password;
    QString m_search;
};
