// The recorder status page with the libraries played by the test: texts per recorder, the camera list
// of the recorder asked last, and the refusals that ask nothing.
#include "nvr/ui/NvrStatusPanel.h"
#include "widgets/ui/DeviceTable.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Same polling helper as in the main-page test: 5 ms nested event loops until done() holds or 5 s
// pass.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Every recorder logs in; the one at .151 has 8 cameras (5 connected), the others 2 (1 connected).
class PlayedLibraries final : public NvrStatusLibraries
{
public:
    // Atomic because the test reads it while the page's queries are running.
    std::atomic_int logins{0};

    int login(const QByteArray& address, int, const QByteArray&, const QByteArray&) override
    {
        ++logins;
        // The handle encodes which recorder logged in: 1 for the one at .151 and 2 for every
        // other. ipcList then uses it to choose the camera counts.
        return address.endsWith(".151") ? 1 : 2;
    }
    int lastError() override { return 0; }
    int systemInfo(int, Zv_Nvr_SystemInfo& info) override
    {
        info = Zv_Nvr_SystemInfo{};
        std::strcpy(info.upTime, "1 days 02:03:04");
        return 0;
    }
    int ipcList(int handle, QVector<Zv_Nvr_IpcEntry>& entries) override
    {
        const int cameras = handle == 1 ? 8 : 2;
        const int connected = handle == 1 ? 5 : 1;
        entries.clear();
        for (int i = 0; i < cameras; ++i) {
            Zv_Nvr_IpcEntry entry{};
            entry.channel = i + 1;
            // State 2 marks a camera as connected. For handle 1, channels 1 to 5 get it and
            // channels 6 to 8 get 0.
            entry.state = i < connected ? 2 : 0;
            entries.append(entry);
        }
        return 0;
    }
    // The client path always reports error 2, and its list and info calls return -1.
    long clientInit(const QByteArray&, int, const QByteArray&, const QByteArray&, int& error) override
    {
        error = 2;
        return 0;
    }
    int clientIpcList(long, QVector<Zv_Nvr_IpcEntry>&) override { return -1; }
    int clientSysInfo(long, sdk_sysinfo&) override { return -1; }
    void clientDeinit(long) override {}
};

ZvNvrCtrl recorder(int i, int active = 1)
{
    ZvNvrCtrl nvr;
    nvr.setMac(QStringLiteral("AA:BB:CC:00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    nvr.setIpv4Address(QStringLiteral("198.18.0.%1").arg(150 + i));
    nvr.setActiveStatus(active);
    return nvr;
}

// Column indices in the recorder table of the status page.
constexpr int kStatusColumn = 3;
constexpr int kUptimeColumn = 9;

TEST(NvrStatusPage, ClickedRecorderFillsTheCameraTableAfterClearingIt)
{
    PlayedLibraries libraries;
    NvrStatusPanel page(nullptr, libraries);
    QStringList warnings;
    page.setMessageSink([&](const QString& title, const QString& text) { warnings << title + '|' + text; });
    for (int i = 1; i <= 3; ++i)
        page.insertItem(recorder(i, i == 3 ? 0 : 1));

    // Without credentials the query is refused with a warning, before any login.
    page.queryRecorder(recorder(1).mac());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Warning|Invalid username or password")});
    EXPECT_EQ(libraries.logins, 0);

    page.setCredentials(QStringLiteral("admin"), QStringLiteral("pw"));
    page.queryRecorder(recorder(1).mac());
    // Waits for both conditions, because the camera table is filled only after the query finishes.
    ASSERT_TRUE(waitFor([&] { return page.running() == 0 && page.cameraTable()->rowCount() == 8; }));
    EXPECT_EQ(page.table()->cellText(recorder(1).mac(), kStatusColumn),
              QStringLiteral("camera: 8 connected: 5"));
    EXPECT_EQ(page.table()->cellText(recorder(1).mac(), kUptimeColumn), QStringLiteral("1 days 02:03:04"));

    page.queryRecorder(recorder(2).mac());
    ASSERT_TRUE(waitFor([&] { return page.running() == 0; }));
    // Recorder 2 has 2 cameras, so a count of 2 (not 8 + 2) shows the list was cleared first.
    EXPECT_EQ(page.cameraTable()->rowCount(), 2) << "the list shows only the recorder asked last";

    page.queryRecorder(recorder(3).mac());
    // The inactive recorder gets "Inactive" without a login, so the count stays at the two earlier
    // logins.
    EXPECT_EQ(page.table()->cellText(recorder(3).mac(), kStatusColumn), QStringLiteral("Inactive"));
    EXPECT_EQ(libraries.logins, 2);
}

TEST(NvrStatusPage, AllRecordersAtOnceAndThePageWaitsForThemWhenItGoes)
{
    PlayedLibraries libraries;
    auto page = std::make_unique<NvrStatusPanel>(nullptr, libraries);
    page->setCredentials(QStringLiteral("admin"), QStringLiteral("pw"));
    for (int i = 1; i <= 20; ++i)
        page->insertItem(recorder(i));
    // The batch queries all 20 recorders. The page is destroyed at once, and all 20 logins have
    // still happened when reset() returns.
    page->on_batchButton_clicked();
    page.reset();
    EXPECT_EQ(libraries.logins, 20);
}

} // namespace
