#pragma once

#include "app/StartupRules.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTimer>

class CalMainPanel;
class DiscoveryService;
class FramelessResizer;
class IpcFirmwareDlg;
class IpcMainPanel;
class MainBottomWidget;
class MainLeftWidget;
class MainMenu;
class MainTopWidget;
class NewsBanner;
class NvrMainPanel;
class NvrControlSession;
class QNetworkAccessManager;
class VersionCheck;
class QHostInfo;
class QLabel;
class QProcess;
class QStackedWidget;
class SesrchPage;
class ZentroviaToolsAboutDlg;

// The single frameless top-level window: title strip, navigation column, search form, the three pages
// (cameras, recorders, calculators) with their panels created on first use, and the bottom strip.
class KestrixTools final : public QMainWindow
{
    Q_OBJECT

public:
    enum Page
    {
        IpcPage = 0,
        NvrPage = 1,
        CalculatorPage = 2,
    };
    static constexpr int kResizeBorder = 20;
    static constexpr int kMaximisedView = 4;

    explicit KestrixTools(const FeatureFlags& flags, QWidget* parent = nullptr);
    ~KestrixTools() override;

    // A one-line notice under the title strip (missing capture rights and similar).
    void setNotice(const QString& text);

    // Discovery for the camera panel when it is created (tests give one that runs on no adapter);
    // without it the panel runs its own on every adapter.
    void setDiscoveryService(DiscoveryService* service) { m_discovery = service; }
    // The recorder page's control session (tests); the page opens its own on this computer's adapters
    // when none is given.
    void setNvrSession(NvrControlSession* session) { m_nvrSession = session; }
    // The program the screen-change prompt runs in "Reopen" mode (this executable unless set).
    void setReopenProgram(const QString& program) { m_reopenProgram = program; }

    IpcMainPanel* ipcPanel() const { return m_ipc; }
    NvrMainPanel* nvrPanel() const { return m_nvr; }
    CalMainPanel* calculatorPanel() const { return m_calculator; }
    SesrchPage* searchPage() const { return m_searchPage; }
    MainMenu* mainMenu() const { return m_menu; }
    MainLeftWidget* leftWidget() const { return m_left; }
    int viewIndex() const { return m_viewIndex; }
    bool isViewMaximised() const { return m_maximised; }
    int filterMode() const { return m_filterMode; }
    bool reopenRunning() const;

public slots:
    int currentPage() const;
    void goToPageIpc();
    void goToPageNvr();
    void goToPageCalculator();

    void onIpcNetworkPanelButtonClk();
    void onIpcSettingPanelButtonClk();
    void onIpcPreviewPanelButtonClk();
    void onIpcUpgradePanelButtonClk();
    void onIpcLogPanelButtonClk();
    void onIpcOemPanelButtonClk();
    void onIpcMacsnPanelButtonClk();
    void onIpcOtherPanelButtonClk();
    void onNvrNetworkPanelButtonClk();
    void onNvrSettingPanelButtonClk();
    void onNvrUpgradePanelButtonClk();
    void onNvrStatusPanelButtonClk();
    void onNvrOemPanelButtonClk();
    void onNvrMacsnPanelButtonClk();
    void onCalForIpcPanelButtonClk();
    void onCalForNvrPanelButtonClk();
    void onCalForDiskPanelButtonClk();

    void on_minPushButton_clicked();
    void on_maxPushButton_clicked();
    void on_menuPushButton_clicked();
    void closeMainWidget();
    void resizeMainWidget();
    void resizeCheck();
    void reopenDialogFinished(int exitCode);

    void showViewRes(int index);
    void changeCurView(int nWidth, int nHeight);
    void setNetFilter(int mode);
    void changeLanguage();
    void showAboutUs();
    void showFileDecryption();

    void lookedUp(const QHostInfo& host);
    void manualCheckVersion();
    // Opens the firmware catalogue; it closes and deletes itself.
    IpcFirmwareDlg* showFirmwareCatalogue(const QString& kind = QStringLiteral("IPC"));
    void downloadNewsPic();
    void initIpc();
    void initNvr();

signals:
    void resizeWidget();
    // The online services are reachable: the version check and the news start from here.
    void onlineConfirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openSubPage(int page, int subPage);
    void showPage(int page);
    void initCalculator();
    void retranslate();
    void storeScreen();
    void createVersionCheck();

    FeatureFlags m_flags;
    MainTopWidget* m_top = nullptr;
    MainLeftWidget* m_left = nullptr;
    MainBottomWidget* m_bottom = nullptr;
    MainMenu* m_menu = nullptr;
    QLabel* m_notice = nullptr;
    SesrchPage* m_searchPage = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QWidget*> m_pageHosts;
    IpcMainPanel* m_ipc = nullptr;
    NvrMainPanel* m_nvr = nullptr;
    CalMainPanel* m_calculator = nullptr;
    QPointer<ZentroviaToolsAboutDlg> m_about;
    FramelessResizer* m_resizer = nullptr;
    DiscoveryService* m_discovery = nullptr;
    NvrControlSession* m_nvrSession = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    VersionCheck* m_versionCheck = nullptr;
    NewsBanner* m_news = nullptr;
    QProcess* m_reopen = nullptr;
    QString m_reopenProgram;
    QTimer m_resizeTimer;
    int m_viewIndex = 0;
    bool m_maximised = false;
    QRect m_normalGeometry;
    int m_filterMode = 0;
    qreal m_dpi = 0;
    QSize m_screenSize;
    bool m_firstShow = true;
};
