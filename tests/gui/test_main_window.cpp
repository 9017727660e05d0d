/*
 * Builds the main window under a temporary home folder and checks window behaviour: live language
 * switching, the built-in configuration, the size read from config.cfg, view-size presets and
 * maximise, panels made on first visit, the network filter mode, the single restart prompt and
 * calculator navigation. The Window fixture points the home variable, the D-Bus session address
 * and the language folder into its temporary folder before any window exists. open() hands each
 * window the fixture's discovery service and control session, and the fixture members outlive the
 * window created in each test.
 */
#include "app/ui/KestrixTools.h"
#include "app/ui/MainLeftWidget.h"
#include "app/ui/SesrchPage.h"
#include "base/AppConfig.h"
#include "base/Clock.h"
#include "base/Language.h"
#include "calculator/ui/CalMainPanel.h"
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "ipc/ui/IpcMainPanel.h"
#include "nvr/NvrControlSession.h"
#include "nvr/ui/NvrMainPanel.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(MainWindow, LanguageSwitchRetranslatesAtOnce)
{
    QTemporaryDir dir;
    qputenv("KESTRIX_HOME", dir.path().toUtf8());
    TestSupport::writeFile(dir.filePath(QStringLiteral("de.lng")),
                           "[LANGUAGE]\nLanguage=Deutsch\nLangID=1031\n[PROMPT]\n32788=Menü\n");
    // The one-entry language file in the temporary folder makes the menu offer Deutsch with a
    // translated tooltip.
    setLanguageDirectory(dir.path());

    KestrixTools window(FeatureFlags{});
    auto* menuButton = window.findChild<QPushButton*>(QStringLiteral("menuPushButton"));
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Menu"));

    QAction* deutsch = nullptr;
    // The language submenu is taken from the first action of the menu button's menu.
    for (QAction* action : menuButton->menu()->actions().first()->menu()->actions()) {
        if (action->text() == QStringLiteral("Deutsch"))
            deutsch = action;
    }
    ASSERT_NE(deutsch, nullptr);
    deutsch->trigger();
    // The tooltip is checked right after the trigger with no event-loop turn, so retranslation
    // must happen at once.
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Menü"));
    EXPECT_EQ(storedLanguageId(), 1031);
    // Resets the language folder so later tests do not read this temporary one.
    setLanguageDirectory(QString());
}

TEST(ResourceBundle, CarriesBuiltInConfigurationAndStyle)
{
    const AppConfig config = AppConfig::load();
    EXPECT_EQ(config.version, QStringLiteral("V2.3.0.3"));
    EXPECT_EQ(config.compileMode, 0);
    EXPECT_EQ(config.featureLevel, 0);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/qss/zv_qss")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Main/restore")));
}

namespace {

// A window on a private settings folder, whose camera panel runs discovery on no adapter.
class Window : public ::testing::Test
{
protected:
    Window()
    {
        qputenv("KESTRIX_HOME", home.path().toUtf8());
        // The session bus address points at a file that is never created, so any session-bus
        // connection finds no bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")).toUtf8());
        // The language menu records a language choice: keep it out of the build's Lang folder.
        setLanguageDirectory(home.path());
    }
    // Undoes the language-folder redirect made in the constructor.
    ~Window() override { setLanguageDirectory(QString()); }

    // Hands the window the fixture's discovery service and session before returning; the caller
    // owns the window.
    std::unique_ptr<KestrixTools> open()
    {
        auto window = std::make_unique<KestrixTools>(FeatureFlags{});
        window->setDiscoveryService(&discovery);
        window->setNvrSession(&nvrSession);
        return window;
    }

    // Overwrites config.cfg in the temporary home; the window reads it when open() constructs it,
    // so write before opening.
    void writeConfig(const QByteArray& text)
    {
        TestSupport::writeFile(home.filePath(QStringLiteral("config.cfg")), text);
    }

    QTemporaryDir home;
    ManualClock clock;
    DiscoveryService discovery{clock, 0};
    MemoryCaptureNetwork noNetwork;
    ZvspFixedAdapterTable noAdapters;
    // The control session runs over an empty in-memory network and an adapter table with no
    // adapters.
    NvrControlSession nvrSession{noNetwork, noAdapters, clock};
};

} // namespace

TEST_F(Window, StoredFreeSizeWithoutValuesGivesTheDefaultSize)
{
    // INDEX -1 selects the free size; without WIDTH and HEIGHT the window gets the default size,
    // and with them it gets the stored size.
    writeConfig("[ViewRes]\nINDEX=-1\n");
    EXPECT_EQ(open()->size(), QSize(1440, 900));
    writeConfig("[ViewRes]\nINDEX=-1\nWIDTH=1000\nHEIGHT=700\n");
    EXPECT_EQ(open()->size(), QSize(1000, 700));
}

TEST_F(Window, ViewSizesKeepTheDesignProportions)
{
    auto window = open();
    window->changeCurView(1920, 1080);
    EXPECT_EQ(window->size(), QSize(1049, 842));
    window->changeCurView(1280, 768);
    EXPECT_EQ(window->size(), QSize(699, 598));
}

TEST_F(Window, MaximiseAndRestoreSwapIconAndTooltip)
{
    auto window = open();
    auto* maxButton = window->findChild<QPushButton*>(QStringLiteral("maxPushButton"));
    ASSERT_NE(maxButton, nullptr);
    // Preset 2 is chosen first because restore must come back to that same index.
    window->showViewRes(2);
    EXPECT_EQ(maxButton->toolTip(), QStringLiteral("Maximize"));
    window->on_maxPushButton_clicked();
    EXPECT_TRUE(window->isViewMaximised());
    EXPECT_EQ(maxButton->toolTip(), QStringLiteral("Restore"));
    window->on_maxPushButton_clicked();
    EXPECT_FALSE(window->isViewMaximised());
    EXPECT_EQ(window->viewIndex(), 2);
    EXPECT_EQ(maxButton->toolTip(), QStringLiteral("Maximize"));
}

TEST_F(Window, SubPageButtonCreatesThePanelFirst)
{
    auto window = open();
    // No IPC panel exists until a button that needs it is pressed.
    EXPECT_EQ(window->ipcPanel(), nullptr);
    window->onIpcUpgradePanelButtonClk();
    ASSERT_NE(window->ipcPanel(), nullptr);
    EXPECT_EQ(window->ipcPanel()->currentPage(), IpcMainPanel::UpgradePage);
    EXPECT_EQ(window->currentPage(), KestrixTools::IpcPage);
    window->onNvrStatusPanelButtonClk();
    ASSERT_NE(window->nvrPanel(), nullptr);
    EXPECT_EQ(window->nvrPanel()->currentPage(), 3);
    EXPECT_EQ(window->currentPage(), KestrixTools::NvrPage);
}

TEST_F(Window, FilterModeIsReadAppliedAndStored)
{
    writeConfig("[NetFilter]\nFILTERMODE=1\n");
    auto window = open();
    // FILTERMODE is read at construction but reaches the discovery service only when the IPC page
    // is entered.
    EXPECT_EQ(window->filterMode(), 1);
    window->goToPageIpc();
    EXPECT_EQ(discovery.filterMode(), 1);
    // setNetFilter applies the mode to the service and writes it back to config.cfg at once.
    window->setNetFilter(0);
    EXPECT_EQ(discovery.filterMode(), 0);
    EXPECT_EQ(QSettings(home.filePath(QStringLiteral("config.cfg")), QSettings::IniFormat)
                  .value(QStringLiteral("NetFilter/FILTERMODE"))
                  .toInt(),
              0);
}

TEST_F(Window, OnePromptAtATimeAndAYesRestarts)
{
    // The prompt stand-in notes each start and answers with the code found in a file.
    const QString script = home.filePath(QStringLiteral("prompt.sh"));
    // The script logs one line per start, waits until the answer file exists, then exits with that
    // file's contents as its status.
    TestSupport::writeFile(script, QStringLiteral("#!/bin/sh\necho started >> '%1/starts'\n"
                                                  "while [ ! -e '%1/answer' ]; do sleep 0.05; done\n"
                                                  "exit $(cat '%1/answer')\n")
                                       .arg(home.path())
                                       .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto window = open();
    window->setReopenProgram(script);
    // Two resizes in a row must start only one prompt, because the second finds the first still
    // running.
    window->resizeMainWidget();
    window->resizeMainWidget();
    EXPECT_TRUE(window->reopenRunning());
    // With exit status 1 the restart flag must stay false.
    TestSupport::writeFile(home.filePath(QStringLiteral("answer")), "1");
    QElapsedTimer waited;
    waited.start();
    // Runs the event loop for up to ten seconds while the prompt process finishes.
    while (window->reopenRunning() && waited.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_FALSE(restartFlag());
    // The flag is process-wide, so it is set back to true after the check.
    setRestartFlag(true);
    QFile starts(home.filePath(QStringLiteral("starts")));
    ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
    // A single newline in starts means the script ran once.
    EXPECT_EQ(starts.readAll().count('\n'), 1);
    // The window's width ends up stored under ViewRes/WIDTH.
    EXPECT_EQ(QSettings(home.filePath(QStringLiteral("config.cfg")), QSettings::IniFormat)
                  .value(QStringLiteral("ViewRes/WIDTH"))
                  .toInt(),
              window->width());
}

TEST_F(Window, CalculatorPanelComesWithTheFirstVisit)
{
    auto window = open();
    EXPECT_EQ(window->calculatorPanel(), nullptr);
    window->onCalForDiskPanelButtonClk();
    ASSERT_NE(window->calculatorPanel(), nullptr);
    EXPECT_EQ(window->calculatorPanel()->currentPage(), 2);
    EXPECT_EQ(window->currentPage(), KestrixTools::CalculatorPage);
    // Entering the calculator page hides the search page.
    EXPECT_TRUE(window->searchPage()->isHidden());
}

TEST_F(Window, NavigationFollowsTheCalculatorButtonsAndShowsWholeNames)
{
    auto window = open();
    window->show();
    // Opens the calculator on one sub-page, then clicks its disk button, so the left navigation
    // must follow to sub-page 2.
    window->onCalForIpcPanelButtonClk();
    window->calculatorPanel()->findChild<QPushButton*>(QStringLiteral("calcForDiskButton"))->click();
    // Lets queued layout and signal work run before button states and widths are read.
    QApplication::processEvents();
    int checkedSubPage = -1;
    for (QPushButton* button :
         window->leftWidget()->findChildren<QPushButton*>(QStringLiteral("navButton"))) {
        // Buttons that are not visible are skipped; only the visible ones are checked for the
        // selected sub-page and their width.
        if (!button->isVisible())
            continue;
        if (button->isChecked())
            checkedSubPage = button->property("subPage").toInt();
        // Each visible button must be at least as wide as its size hint, so its text is not cut.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    EXPECT_EQ(checkedSubPage, 2);
}
