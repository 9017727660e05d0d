// The log page driven like a user would, against simulated cameras: pick a camera, pull its log, page
// through it, and meet the refusals and failures the page must report.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcLogPanel.h"
#include "ipc/ui/IpcMainPanel.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The password every simulated camera is given and that the panel logs in with.
const QString kPassword = QStringLiteral("Log-pass1");

// Builds one active camera for the fleet; the http object passes simulator options through, here
// logRows (how many log rows the camera holds) and cutFileAfterBytes (where the camera breaks off
// a file).
QJsonObject camera(int index, const QString& model, const QJsonObject& http)
{
    QJsonObject device = SimLanChild::camera(index, true, kPassword);
    device.insert(QStringLiteral("model"), model);
    device.insert(QStringLiteral("http"), http);
    return device;
}

} // namespace

TEST(LogPageOnLan, PullPageAndSave)
{
    // Outside the simulated LAN the test only starts the fleet and reruns itself inside it, with a
    // 120 s limit; the checks below run only where inside() is true.
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(
            SimLanChild::fleet(
                {camera(0, QStringLiteral("KX-IPC-2230H"), {{QStringLiteral("logRows"), 100}}),
                 camera(1, QStringLiteral("KX-IPC-2230"), {}),
                 camera(2, QStringLiteral("KX-IPC-2230-SP"), {{QStringLiteral("cutFileAfterBytes"), 500}})}),
            120000);
        return;
    }
    ManualClock clock;
    DiscoveryService service(clock, 0);
    service.setAdapterNames(SimLanChild::adapters());
    IpcMainPanel panel(nullptr, &service);
    // Credentials are set before discovery starts, so every action the log page takes logs in with
    // them.
    panel.on_userChanged(QStringLiteral("admin"));
    panel.on_passwordChanged(kPassword);
    service.start();
    auto* page = qobject_cast<IpcLogPanel*>(panel.subPageWidget(IpcMainPanel::LogPage));
    ASSERT_NE(page, nullptr);
    QTemporaryDir home;
    // Points the page at a temporary home, so the pulled log (TempFiles) and the saved
    // configuration (ConfigFiles) are written there and checked below.
    page->setBaseDir(home.path());
    QStringList told;
    // Records each message the page shows and answers yes, so the "Open path?" question after a
    // save goes on to the folder opener.
    page->setAsker([&](MessageTipBox::Kind, const QString&, const QString& text) {
        told.append(text);
        return true;
    });
    QStringList opened;
    page->setFolderOpener([&](const QString& path) {
        opened.append(path);
        return true;
    });
    // Clears the recorded messages, presses one button, and reports whether the page stopped being
    // busy within 20 s.
    const auto act = [&](void (IpcLogPanel::*slot)()) {
        told.clear();
        (page->*slot)();
        return SimLanChild::waitFor([&] { return !page->busy(); }, 20000);
    };
    // Nothing can be picked until discovery has put all three cameras in the table.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return page->table()->modelCount() == 3; }, 15000));

    ASSERT_TRUE(act(&IpcLogPanel::OnBtnRefreshLog));
    EXPECT_EQ(told, QStringList{QStringLiteral("Please select one device.")});

    page->selectCamera(SimLanChild::cameraMac(0));
    ASSERT_TRUE(act(&IpcLogPanel::OnBtnRefreshLog));
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    // Camera 0 holds 100 rows and a page shows 40, so there are 3 pages: 40, 40 and 20 rows.
    EXPECT_EQ(page->pageLabel(), QStringLiteral("1/3 Page(s)"));
    EXPECT_EQ(page->logRowCount(), 40);
    // The pulled log is an SQLite file named after the camera's MAC; the sqlite3 tool reads its
    // newest time independently, and that time must head page 1, so the newest row comes first.
    const QString browsed = home.filePath(QStringLiteral("TempFiles/aabbcc010000_Log.db"));
    QProcess newest;
    newest.start(QStringLiteral("sqlite3"),
                 {browsed, QStringLiteral("select datetime(max(time),'unixepoch','localtime') from log")});
    ASSERT_TRUE(newest.waitForFinished(30000));
    EXPECT_EQ(page->logCell(0, 0), QString::fromUtf8(newest.readAllStandardOutput()).trimmed());
    page->findChild<QLineEdit*>(QStringLiteral("logPageEdit"))->setText(QStringLiteral("3"));
    page->OnBtnGo();
    EXPECT_EQ(page->pageLabel(), QStringLiteral("3/3 Page(s)"));
    EXPECT_EQ(page->logRowCount(), 20);
    page->findChild<QLineEdit*>(QStringLiteral("logPageEdit"))->setText(QStringLiteral("4"));
    // Page 4 is past the end, so the label stays on page 3.
    page->OnBtnGo();
    EXPECT_EQ(page->pageLabel(), QStringLiteral("3/3 Page(s)"));
    // Without a picked camera the paging buttons do nothing.
    page->selectCamera(QString());
    page->findChild<QLineEdit*>(QStringLiteral("logPageEdit"))->setText(QStringLiteral("1"));
    for (void (IpcLogPanel::*button)() : {&IpcLogPanel::OnBtnGo, &IpcLogPanel::OnBtnPre})
        (page->*button)();
    EXPECT_EQ(page->pageLabel(), QStringLiteral("3/3 Page(s)"));
    EXPECT_EQ(page->logRowCount(), 20);
    page->selectCamera(SimLanChild::cameraMac(0));

    // The search window must end after it starts.
    auto* start = page->findChild<QDateTimeEdit*>(QStringLiteral("logStartTime"));
    page->findChild<QDateTimeEdit*>(QStringLiteral("logEndTime"))->setDateTime(start->dateTime());
    ASSERT_TRUE(act(&IpcLogPanel::OnBtnSearchlog));
    EXPECT_EQ(told, QStringList{QStringLiteral("Please check the time!")});

    // A refresh that breaks off keeps the page shown.
    page->selectCamera(SimLanChild::cameraMac(2));
    // Camera 2 breaks off its file after 500 bytes, so the refresh fails and camera 0's page 3
    // stays on screen.
    ASSERT_TRUE(act(&IpcLogPanel::OnBtnRefreshLog));
    EXPECT_EQ(told, QStringList{QStringLiteral("Fail to refresh log.")});
    EXPECT_EQ(page->pageLabel(), QStringLiteral("3/3 Page(s)"));
    EXPECT_EQ(page->logRowCount(), 20);

    page->selectCamera(SimLanChild::cameraMac(1));
    ASSERT_TRUE(act(&IpcLogPanel::OnBtnDownloadLog));
    EXPECT_EQ(told, QStringList{QStringLiteral("TI camera are not supported to do this operation!")});

    page->selectCamera(SimLanChild::cameraMac(0));
    ASSERT_TRUE(act(&IpcLogPanel::OnBtnDownloadCfg));
    // Saving the configuration asks to open the folder, and the yes answer sends the new file's
    // path to the opener exactly once.
    EXPECT_EQ(told, QStringList{QStringLiteral("Save Operation Logs file successfully. Open path?")});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(home.filePath(QStringLiteral("ConfigFiles/198.18.0.100_"))));
    EXPECT_TRUE(opened[0].endsWith(QLatin1String("_Config.txt")));
    EXPECT_TRUE(QFile::exists(opened[0]));

    const QString csv = home.filePath(QStringLiteral("log.csv"));
    told.clear();
    ASSERT_TRUE(page->exportCsvTo(csv));
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // 101 CRLF line ends, one more than the 100 log rows, so the export holds the whole log and
    // not only the 20 rows on screen.
    EXPECT_EQ(exported.readAll().count("\r\n"), 101);
}
