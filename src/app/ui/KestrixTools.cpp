/*
 * The main window: a top bar, a notice line, a navigation column, a search bar over three stacked
 * page hosts (cameras, recorders, calculator) and a bottom bar, moved and resized through
 * FramelessResizer. Each page panel is built by its init function the first time its page opens,
 * and is wired then to the search bar's user, password, search text and refresh signals. View size
 * and network filter live in config.cfg. A 500 ms timer watches the screen, and when its DPI or
 * size changes the sizes are saved and the program starts itself again with "Reopen"; that
 * process's exit code decides whether this window closes. When the online host resolves, the
 * version check and news banner start.
 */
#include "app/ui/KestrixTools.h"

#include "app/ui/FramelessResizer.h"
#include "app/ui/MainBottomWidget.h"
#include "app/ui/MainLeftWidget.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainTopWidget.h"
#include "app/ui/SesrchPage.h"
#include "app/ui/ZentroviaToolsAboutDlg.h"
#include "base/AppConfig.h"
#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "base/LogThread.h"
#include "calculator/ui/CalMainPanel.h"
#include "configfile/ui/FileDecryptionDlg.h"
#include "discovery/DiscoveryService.h"
#include "ipc/ui/IpcMainPanel.h"
#include "nvr/ui/NvrMainPanel.h"
#include "online/NewsBanner.h"
#include "online/OnlineSettings.h"
#include "online/ui/IpcFirmwareDlg.h"
#include "online/ui/VersionCheck.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QIcon>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// config.cfg under AppPaths. The constructor reads the view size and the network filter from it,
// and it is written only when IniFile::mayRewrite allows.
QString configPath()
{
    return AppPaths::filePath(QStringLiteral("config.cfg"));
}

} // namespace

// Builds the whole window except the three page panels. The view size is applied before centring,
// and the screen is stored before the timer starts, so the first check does not see a change.
KestrixTools::KestrixTools(const FeatureFlags& flags, QWidget* parent) : QMainWindow(parent), m_flags(flags)
{
    setObjectName(QStringLiteral("KestrixTools"));
    setWindowTitle(QStringLiteral("Kestrix Tools"));
    setWindowIcon(QIcon(QStringLiteral(":/Main/logo")));
    // The restart prompt process. Its finished signal passes the exit code on to
    // reopenDialogFinished.
    m_reopen = new QProcess(this);
    m_network = new QNetworkAccessManager(this);
    m_resizeTimer.setInterval(500);
    connect(&m_resizeTimer, &QTimer::timeout, this, &KestrixTools::resizeCheck);
    connect(m_reopen, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus) { reopenDialogFinished(exitCode); });

    initLanguage();
    const AppConfig& config = AppConfig::current();
    QSettings settings(configPath(), QSettings::IniFormat);
    // Compile modes 1 and 3 never look up the online host, so they get neither a version check nor
    // a news banner. lookedUp also keeps mode 2 out of the automatic version check.
    if (config.compileMode != 1 && config.compileMode != 3) {
        // Reachability of the online services; off when no host is configured (tests, offline sites).
        const QString host = OnlineSettings::load().reachHost;
        if (!host.isEmpty())
            QHostInfo::lookupHost(host, this, &KestrixTools::lookedUp);
    }
    // The operation log is kept on disk in every build, not only the logging one.
    LogThread::createInstance();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainCentral"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_top = new MainTopWidget(central);
    m_menu = new MainMenu(this);
    m_top->menuButton()->setMenu(m_menu);
    outer->addWidget(m_top);

    m_notice = new QLabel(central);
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    outer->addWidget(m_notice);

    m_left = new MainLeftWidget(m_flags, central);
    m_searchPage = new SesrchPage(central);
    m_pages = new QStackedWidget(central);
    m_pages->setObjectName(QStringLiteral("mainPages"));
    // One empty host is made per page, in the order of the page constants. Those constants index
    // both m_pages and m_pageHosts, so they must stay between 0 and 2.
    for (int page = 0; page < 3; ++page) {
        auto* host = new QWidget(m_pages);
        host->setObjectName(QStringLiteral("pageHost"));
        auto* box = new QVBoxLayout(host);
        box->setContentsMargins(0, 0, 0, 0);
        m_pageHosts << host;
        m_pages->addWidget(host);
    }
    auto* work = new QVBoxLayout;
    work->setSpacing(0);
    work->addWidget(m_searchPage);
    work->addWidget(m_pages, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(m_left);
    body->addLayout(work, 1);
    outer->addLayout(body, 1);

    m_bottom = new MainBottomWidget(central);
    outer->addWidget(m_bottom);
    setCentralWidget(central);

    // The top and bottom bars are the drag areas. A double click on either goes to the same slot
    // as the maximise button.
    m_resizer = new FramelessResizer(this, kResizeBorder);
    m_resizer->addDragArea(m_top);
    m_resizer->addDragArea(m_bottom);
    connect(m_resizer, &FramelessResizer::toggleMaximizeRequested, this,
            &KestrixTools::on_maxPushButton_clicked);

    connect(m_top, &MainTopWidget::ipcClicked, this, &KestrixTools::goToPageIpc);
    connect(m_top, &MainTopWidget::nvrClicked, this, &KestrixTools::goToPageNvr);
    connect(m_top, &MainTopWidget::calculatorClicked, this, &KestrixTools::goToPageCalculator);
    connect(m_top->minButton(), &QPushButton::clicked, this, &KestrixTools::on_minPushButton_clicked);
    connect(m_top->maxButton(), &QPushButton::clicked, this, &KestrixTools::on_maxPushButton_clicked);
    connect(m_top->closeButton(), &QPushButton::clicked, this, &KestrixTools::closeMainWidget);
    // Connected to pressed rather than clicked, so the menu's marks are refreshed as the button is
    // pressed, which is when its menu opens.
    connect(m_top->menuButton(), &QPushButton::pressed, this, &KestrixTools::on_menuPushButton_clicked);
    connect(m_left, &MainLeftWidget::subPageClicked, this, &KestrixTools::openSubPage);
    connect(m_menu, &MainMenu::changeLanguage, this, &KestrixTools::changeLanguage);
    connect(m_menu, &MainMenu::showViewRes, this, &KestrixTools::showViewRes);
    connect(m_menu, &MainMenu::changeView, this, &KestrixTools::changeCurView);
    connect(m_menu, &MainMenu::setNetFilter, this, &KestrixTools::setNetFilter);
    connect(m_menu, &MainMenu::showAboutUs, this, &KestrixTools::showAboutUs);
    connect(m_menu, &MainMenu::decryptFileRequested, this, &KestrixTools::showFileDecryption);
    connect(m_menu, &MainMenu::checkVersionRequested, this, &KestrixTools::manualCheckVersion);
    connect(m_menu, &MainMenu::firmwareCatalogueRequested, this, [this] { showFirmwareCatalogue(); });
    connect(m_top->newVersionButton(), &QPushButton::clicked, this, [this] {
        if (m_versionCheck)
            m_versionCheck->open();
    });

    // The default size of the form; a stored free size replaces it.
    resize(1440, 900);
    // Index -1 means a free size stored as WIDTH and HEIGHT. Any other index only goes through
    // showViewRes, which records it and sets the maximise button but does not resize, so the
    // window keeps 1440 x 900.
    const int viewIndex = settings.value(QStringLiteral("ViewRes/INDEX"), 0).toInt();
    if (viewIndex == -1) {
        resize(settings.value(QStringLiteral("ViewRes/WIDTH"), 1440).toInt(),
               settings.value(QStringLiteral("ViewRes/HEIGHT"), 900).toInt());
        m_viewIndex = -1;
    } else {
        showViewRes(viewIndex);
    }
    // Goes through setNetFilter, so a stored value other than 1 becomes 0 and is written back.
    setNetFilter(settings.value(QStringLiteral("NetFilter/FILTERMODE"), 0).toInt());

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    storeScreen();
    retranslate();
    m_resizeTimer.start();
}

KestrixTools::~KestrixTools()
{
    m_resizeTimer.stop();
    if (LogThread* logger = LogThread::instance())
        logger->aboutToStopThread();
}

void KestrixTools::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first show opens the camera page, unless some page was already opened before it.
    if (m_firstShow) {
        m_firstShow = false;
        if (!m_ipc && !m_nvr && !m_calculator)
            goToPageIpc();
    }
}

void KestrixTools::setNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

int KestrixTools::currentPage() const
{
    return m_pages->currentIndex();
}

// The search bar is hidden on the calculator page. For cameras and recorders, the top bar, the
// navigation column and the search bar's credentials all switch to that page.
void KestrixTools::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_searchPage->setVisible(page != CalculatorPage);
    if (page == IpcPage) {
        m_top->onIpcClicked();
        m_left->onIpcClicked();
        m_searchPage->readUserAndPassword(SesrchPage::CameraPage);
    } else if (page == NvrPage) {
        m_top->onNvrClicked();
        m_left->onNvrClicked();
        m_searchPage->readUserAndPassword(SesrchPage::NvrPage);
    } else {
        m_top->onCalculatorClicked();
        m_left->onCalculatorClicked();
    }
}

void KestrixTools::initIpc()
{
    if (m_ipc)
        return;
    // The filter mode chosen before this panel existed is applied to its discovery right away.
    m_ipc = new IpcMainPanel(m_pageHosts[IpcPage], m_discovery);
    m_pageHosts[IpcPage]->layout()->addWidget(m_ipc);
    m_ipc->discovery()->setFilterMode(m_filterMode);
    connect(m_searchPage, &SesrchPage::ipcUsernameChanged, m_ipc, &IpcMainPanel::on_userChanged);
    connect(m_searchPage, &SesrchPage::ipcPasswordChanged, m_ipc, &IpcMainPanel::on_passwordChanged);
    connect(m_searchPage, &SesrchPage::searchChanged, m_ipc, &IpcMainPanel::on_searchTextChanged);
    // Both panels receive every refresh click, so each acts only when its own page is the current
    // one.
    connect(m_searchPage, &SesrchPage::refreshClicked, m_ipc, [this] {
        if (currentPage() == IpcPage)
            m_ipc->on_refresh();
    });
    connect(m_ipc, &IpcMainPanel::showMessage, m_ipc, &IpcMainPanel::showMessageBox);
    connect(m_ipc, &IpcMainPanel::decryptFileRequested, this, &KestrixTools::showFileDecryption);
    connect(m_ipc, &IpcMainPanel::firmwareCatalogueRequested, this, [this] {
        // Each request opens a new catalogue dialog, and the firmware it downloads becomes this
        // panel's upgrade file.
        IpcFirmwareDlg* dialog = showFirmwareCatalogue();
        connect(dialog, &IpcFirmwareDlg::firmwareDownloaded, m_ipc, &IpcMainPanel::setUpgradeFirmwareFile);
    });
    // Picks up search text typed before the panel was built.
    m_ipc->on_searchTextChanged(m_searchPage->searchText());
}

void KestrixTools::initNvr()
{
    if (m_nvr)
        return;
    // Without its own discovery, the recorder panel uses the camera panel's when that panel
    // exists; otherwise it gets nullptr.
    m_nvr =
        new NvrMainPanel(m_pageHosts[NvrPage],
                         m_discovery ? m_discovery : (m_ipc ? m_ipc->discovery() : nullptr), m_nvrSession);
    m_pageHosts[NvrPage]->layout()->addWidget(m_nvr);
    connect(m_searchPage, &SesrchPage::nvrUsernameChanged, m_nvr, &NvrMainPanel::on_userChanged);
    connect(m_searchPage, &SesrchPage::nvrPasswordChanged, m_nvr, &NvrMainPanel::on_passwordChanged);
    connect(m_searchPage, &SesrchPage::searchChanged, m_nvr, &NvrMainPanel::on_searchTextChanged);
    connect(m_searchPage, &SesrchPage::refreshClicked, m_nvr, [this] {
        if (currentPage() == NvrPage)
            m_nvr->on_refresh();
    });
    connect(m_nvr, &NvrMainPanel::firmwareCatalogueRequested, this, [this] {
        IpcFirmwareDlg* dialog = showFirmwareCatalogue(QStringLiteral("NVR"));
        connect(dialog, &IpcFirmwareDlg::firmwareDownloaded, m_nvr, &NvrMainPanel::setUpgradeFirmwareFile);
    });
    m_nvr->on_searchTextChanged(m_searchPage->searchText());
}

void KestrixTools::initCalculator()
{
    if (m_calculator)
        return;
    m_calculator = new CalMainPanel(m_pageHosts[CalculatorPage]);
    m_pageHosts[CalculatorPage]->layout()->addWidget(m_calculator);
    // The page's own buttons and the navigation column show the same calculator.
    connect(m_calculator, &CalMainPanel::currentPageChanged, this,
            [this](int index) { m_left->markSubPage(CalculatorPage, index); });
}

void KestrixTools::goToPageIpc()
{
    initIpc();
    showPage(IpcPage);
    m_left->markSubPage(IpcPage, m_ipc->currentPage());
}

void KestrixTools::goToPageNvr()
{
    initNvr();
    showPage(NvrPage);
    m_left->markSubPage(NvrPage, m_nvr->currentPage());
}

void KestrixTools::goToPageCalculator()
{
    initCalculator();
    showPage(CalculatorPage);
    m_left->markSubPage(CalculatorPage, m_calculator->currentPage());
}

// The sub-page is set only when it differs. showPage runs only when another page is current or the
// stack is hidden, so a repeated click changes nothing but the navigation mark.
void KestrixTools::openSubPage(int page, int subPage)
{
    if (page == IpcPage) {
        initIpc();
        if (m_ipc->currentPage() != subPage)
            m_ipc->setCurrentPage(subPage);
        if (currentPage() != IpcPage || !m_pages->isVisible())
            showPage(IpcPage);
    } else if (page == NvrPage) {
        initNvr();
        if (m_nvr->currentPage() != subPage)
            m_nvr->setCurrentPage(subPage);
        if (currentPage() != NvrPage || !m_pages->isVisible())
            showPage(NvrPage);
    } else {
        initCalculator();
        if (m_calculator->currentPage() != subPage)
            m_calculator->setCurrentPage(subPage);
        if (currentPage() != CalculatorPage || !m_pages->isVisible())
            showPage(CalculatorPage);
    }
    m_left->markSubPage(page, subPage);
}

void KestrixTools::onIpcNetworkPanelButtonClk()
{
    // Camera sub-pages use IpcMainPanel's constants, while the recorder and calculator handlers
    // below pass plain indices.
    openSubPage(IpcPage, IpcMainPanel::NetworkPage);
}

void KestrixTools::onIpcSettingPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::SettingPage);
}

void KestrixTools::onIpcPreviewPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::PreviewPage);
}

void KestrixTools::onIpcUpgradePanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::UpgradePage);
}

void KestrixTools::onIpcLogPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::LogPage);
}

void KestrixTools::onIpcOemPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::OemPage);
}

void KestrixTools::onIpcMacsnPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::MacsnPage);
}

void KestrixTools::onIpcOtherPanelButtonClk()
{
    openSubPage(IpcPage, IpcMainPanel::OtherPage);
}

void KestrixTools::onNvrNetworkPanelButtonClk()
{
    openSubPage(NvrPage, 0);
}

void KestrixTools::onNvrSettingPanelButtonClk()
{
    openSubPage(NvrPage, 1);
}

void KestrixTools::onNvrUpgradePanelButtonClk()
{
    openSubPage(NvrPage, 2);
}

void KestrixTools::onNvrStatusPanelButtonClk()
{
    openSubPage(NvrPage, 3);
}

void KestrixTools::onNvrOemPanelButtonClk()
{
    openSubPage(NvrPage, 4);
}

void KestrixTools::onNvrMacsnPanelButtonClk()
{
    openSubPage(NvrPage, 5);
}

void KestrixTools::onCalForIpcPanelButtonClk()
{
    openSubPage(CalculatorPage, 0);
}

void KestrixTools::onCalForNvrPanelButtonClk()
{
    openSubPage(CalculatorPage, 1);
}

void KestrixTools::onCalForDiskPanelButtonClk()
{
    openSubPage(CalculatorPage, 2);
}

void KestrixTools::on_minPushButton_clicked()
{
    showMinimized();
}

// Toggles on m_maximised, not isMaximized(). Restoring shows the normal window, puts back the
// geometry kept at maximise time and reapplies the view index stored then.
void KestrixTools::on_maxPushButton_clicked()
{
    if (m_maximised) {
        showNormal();
        setGeometry(m_normalGeometry);
        showViewRes(m_viewIndex);
        return;
    }
    // Kept before maximising, so the restore branch above can return to it.
    m_normalGeometry = geometry();
    showViewRes(kMaximisedView);
    showMaximized();
}

void KestrixTools::on_menuPushButton_clicked()
{
    // While maximised the menu marks kMaximisedView; otherwise it marks the stored view.
    m_menu->setViewIndex(m_maximised ? kMaximisedView : m_viewIndex);
    m_menu->setFilterMode(m_filterMode);
}

void KestrixTools::showViewRes(int index)
{
    QPushButton* maxButton = m_top->maxButton();
    // kMaximisedView only sets the flag and the button. Any other index is also stored in
    // m_viewIndex, which resizeMainWidget saves and a restore reapplies.
    if (index == kMaximisedView) {
        m_maximised = true;
        maxButton->setIcon(QIcon(QStringLiteral(":/Main/restore")));
        maxButton->setToolTip(langText(32787, QStringLiteral("Restore")));
    } else {
        m_viewIndex = index;
        m_maximised = false;
        maxButton->setIcon(QIcon(QStringLiteral(":/Main/max")));
        maxButton->setToolTip(langText(32786, QStringLiteral("Maximize")));
    }
    m_menu->setViewIndex(index);
}

// For example, 1920 x 1080 gives 1049 x 842, and 1280 x 720 gives 699 x 561, since the integer
// multiplication comes before the division. The window is then centred on its own screen, or else
// on the primary one.
void KestrixTools::changeCurView(int nWidth, int nHeight)
{
    if (isMaximized())
        showNormal();
    // The window keeps the proportions it was designed with on a 1920 x 1080 screen.
    resize(nWidth * 1049 / 1920, nHeight * 842 / 1080);
    const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (target)
        move(target->availableGeometry().center() - rect().center());
    emit resizeWidget();
}

void KestrixTools::setNetFilter(int mode)
{
    // Any mode other than 1 is taken as 0. The menu and, once built, the camera panel's discovery
    // get the new mode.
    m_filterMode = mode == 1 ? 1 : 0;
    if (IniFile::mayRewrite(configPath()))
        QSettings(configPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("NetFilter/FILTERMODE"), m_filterMode);
    m_menu->setFilterMode(m_filterMode);
    if (m_ipc)
        m_ipc->discovery()->setFilterMode(m_filterMode);
}

// Baseline for resizeCheck. With no screen at all, the old values stay.
void KestrixTools::storeScreen()
{
    const QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!current)
        return;
    m_dpi = current->logicalDotsPerInch();
    m_screenSize = current->geometry().size();
}

// Does nothing while minimised or without a screen, and reacts only when DPI or size differs from
// the baseline. The baseline is updated first, so the same change is not handled twice.
void KestrixTools::resizeCheck()
{
    if (isMinimized())
        return;
    const QScreen* current = screen();
    if (!current)
        return;
    if (qFuzzyCompare(current->logicalDotsPerInch(), m_dpi) && current->geometry().size() == m_screenSize)
        return;
    storeScreen();
    resizeMainWidget();
}

bool KestrixTools::reopenRunning() const
{
    return m_reopen->state() != QProcess::NotRunning;
}

// Only one restart prompt runs at a time. The view index and size are saved first so the restarted
// program reads them. The prompt is this program, or m_reopenProgram when set, started with
// "Reopen", which isReopenMode recognises.
void KestrixTools::resizeMainWidget()
{
    if (reopenRunning())
        return;
    if (IniFile::mayRewrite(configPath())) {
        QSettings settings(configPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("ViewRes/INDEX"), m_viewIndex);
        settings.setValue(QStringLiteral("ViewRes/WIDTH"), width());
        settings.setValue(QStringLiteral("ViewRes/HEIGHT"), height());
        settings.sync();
    }
    const QString program =
        m_reopenProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_reopenProgram;
    m_reopen->setWorkingDirectory(AppPaths::programDir());
    m_reopen->start(program, {QStringLiteral("Reopen")});
}

// Exit code 0 keeps this window. Any other code clears the restart flag and closes both the window
// and the application.
void KestrixTools::reopenDialogFinished(int exitCode)
{
    if (exitCode == 0)
        return;
    setRestartFlag(false);
    closeMainWidget();
}

void KestrixTools::changeLanguage()
{
    retranslate();
}

void KestrixTools::retranslate()
{
    m_top->retranslate();
    m_left->retranslate();
    m_bottom->retranslate();
    m_menu->retranslate();
    m_searchPage->retranslate();
    if (m_ipc)
        m_ipc->retranslate();
    if (m_nvr)
        m_nvr->retranslate();
    if (m_calculator)
        m_calculator->changeLanguage();
    if (m_about)
        m_about->retranslate();
    if (m_versionCheck)
        m_versionCheck->retranslate();
    // Tooltips come from the language table by number, with English text as the fallback.
    m_top->minButton()->setToolTip(langText(32785, QStringLiteral("Minimize")));
    m_top->closeButton()->setToolTip(langText(102012, QStringLiteral("Close")));
    m_top->menuButton()->setToolTip(langText(32788, QStringLiteral("Menu")));
    m_top->maxButton()->setToolTip(m_maximised ? langText(32787, QStringLiteral("Restore"))
                                               : langText(32786, QStringLiteral("Maximize")));
    m_top->newVersionButton()->setText(langText(104011, QStringLiteral("New Version")));
    m_top->newVersionButton()->setToolTip(langText(104011, QStringLiteral("New Version")));
}

void KestrixTools::showAboutUs()
{
    if (!m_about)
        m_about = new ZentroviaToolsAboutDlg(this);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->open();
}

void KestrixTools::showFileDecryption()
{
    // Modal and on the stack, so the dialog is destroyed when exec returns.
    FileDecryptionDlg dialog(this);
    dialog.exec();
}

void KestrixTools::lookedUp(const QHostInfo& host)
{
    // No address means the host is unreachable. Neither the version check nor the news banner
    // starts, and onlineConfirmed is not emitted.
    if (host.addresses().isEmpty()) {
        qDebug() << "disconnect!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
        return;
    }
    const AppConfig& config = AppConfig::current();
    // The automatic check is created only outside compile modes 1 to 3 and at feature level 0 or
    // below. The menu's manual check creates it in any build.
    const bool specialBuild = config.compileMode == 1 || config.compileMode == 2 || config.compileMode == 3;
    if (!specialBuild && config.featureLevel <= 0)
        createVersionCheck();
    downloadNewsPic();
    emit onlineConfirmed();
}

void KestrixTools::createVersionCheck()
{
    // Created only once. Its new-version signal shows the top bar's button, and onTimerCheck is
    // called straight away.
    if (m_versionCheck)
        return;
    m_versionCheck = new VersionCheck(m_network, OnlineSettings::load(), this);
    m_versionCheck->hide();
    connect(m_versionCheck, &VersionCheck::sig_hasNewVersion, m_top->newVersionButton(), &QPushButton::show);
    m_versionCheck->onTimerCheck();
}

void KestrixTools::manualCheckVersion()
{
    createVersionCheck();
    m_versionCheck->manualCheckVersion();
}

// Each call makes a new dialog that is deleted when closed. The pointer is returned right after
// opening, so callers can connect its download signal. The recorder panel passes "NVR" as the
// kind.
IpcFirmwareDlg* KestrixTools::showFirmwareCatalogue(const QString& kind)
{
    auto* dialog = new IpcFirmwareDlg(m_network, OnlineSettings::load(), kind, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->refresh();
    return dialog;
}

void KestrixTools::downloadNewsPic()
{
    // The banner and its connection are made only once, and later calls only start it again. Each
    // news update is copied into the bottom bar's items.
    if (!m_news) {
        const OnlineSettings online = OnlineSettings::load();
        m_news = new NewsBanner(m_network, online, NewsBanner::defaultFolder(), this);
        m_bottom->setWebsite(online.website);
        connect(m_news, &NewsBanner::newsChanged, this, [this](const QList<NewsBanner::Item>& items) {
            QList<MainBottomWidget::NewsItem> news;
            for (const NewsBanner::Item& item : items)
                news << MainBottomWidget::NewsItem{item.picture, item.link};
            m_bottom->setNews(news);
        });
    }
    m_news->start();
}

// The timer is stopped first, so no screen check or restart prompt starts while closing.
void KestrixTools::closeMainWidget()
{
    m_resizeTimer.stop();
    close();
    qApp->quit();
}
