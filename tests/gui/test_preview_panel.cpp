// The preview page over a discovery service that is never started: the video widget's picture path,
// and Play against cameras played by a backend in memory and a camera library whose streams send one
// picture of the camera's colour.
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "ipc/ui/IpcDeviceTable.h"
#include "ipc/ui/IpcPageHost.h"
#include "ipc/ui/IpcPreviewPanel.h"
#include "ipc/ui/VideoWidget.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSdk.h"
#include "sdk/ZvIpcSession.h"
#include "support/StubCameraSession.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Twenty pictures pushed from a worker thread before the GUI thread handles any event must yield
// one sig_display request and one buffer allocation; a new request comes only once events have
// been processed.
TEST(VideoWidget, PaintsPicturesOfAnOddWidthAndAsksForOneRepaintAtATime)
{
    VideoWidget video;
    // The widget is half the picture's size, so the picture is scaled down to fit when painted.
    video.resize(683, 384);
    QSignalSpy asked(&video, &VideoWidget::sig_display);
    // Playing is switched on so that pictures are shown instead of the idle look.
    video.setPlaying(true);
    // 1366 * 3 bytes a row is not a multiple of 4: painting must not assume padded rows.
    std::vector<unsigned char> picture(size_t(1366) * 768 * 3);
    // Every pixel gets the same RGB triple, so any sampled pixel must read that one colour.
    for (size_t i = 0; i < picture.size(); i += 3) {
        picture[i] = 200;
        picture[i + 1] = 40;
        picture[i + 2] = 10;
    }
    std::thread stream([&] {
        for (int i = 0; i < 20; ++i)
            video.showPicture(picture.data(), 1366, 768);
    });
    stream.join();
    EXPECT_EQ(asked.size(), 1) << "pictures waiting to be painted replace each other";
    // All twenty pictures are the same size, so the one buffer is reused and never allocated
    // again.
    EXPECT_EQ(video.picture().allocations(), 1);
    // Handling the pending display request lets the next picture ask for a repaint again.
    QApplication::processEvents();
    video.showPicture(picture.data(), 1366, 768);
    EXPECT_EQ(asked.size(), 2);

    const QImage shown = video.grab().toImage();
    // The sample is taken in the bottom row, the row lying farthest into the buffer, where the row
    // offsets have added up the most.
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() - 1)), QColor(200, 40, 10));

    // Stopped, the widget shows its idle look: the dark background around the logo.
    video.setPlaying(false);
    video.clearPicture();
    const QImage idle = video.grab().toImage();
    // The corner lies outside the logo, so it shows the dark idle background.
    EXPECT_EQ(QColor(idle.pixel(2, 2)), QColor(45, 45, 45));
    EXPECT_EQ(video.backgroundRect().size(), QSize(450, 230));
}

// Collects, in call order, every address the backend was asked to open.
struct Logins
{
    QStringList addresses;
};

// Carries its camera's address so that colourPlay can derive the picture colour from it.
class ColourSession final : public StubCameraSession
{
public:
    explicit ColourSession(QString address) : address(std::move(address)) {}
    QString address;
};

// Every login succeeds: the address is recorded and a ColourSession is returned with no error.
class CountingBackend final : public CameraBackend
{
public:
    explicit CountingBackend(Logins& logins) : m_logins(logins) {}
    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        m_logins.addresses.append(endpoint.address);
        error = CameraLoginError::None;
        return std::make_shared<ColourSession>(endpoint.address);
    }

private:
    Logins& m_logins;
};

// A stream sends one picture whose red is the last number of the camera's address.
int colourPlay(int handle, const unsigned char*, Zv_IpcClient_PictureCallback callback, void* user)
{
    // Every session the installed backend opens is a ColourSession, which the cast relies on; an
    // unknown handle gives no session and the call fails with -1.
    const auto session = std::static_pointer_cast<ColourSession>(zvIpcSession(handle));
    if (!session)
        return -1;
    // For an address whose last part is "2", section(-1) gives "2", so red is 2.
    const int red = session->address.section(QLatin1Char('.'), -1).toInt();
    // A 2 by 2 RGB picture with green and blue left at zero, so only red varies between cameras.
    std::vector<unsigned char> picture(2 * 2 * 3, 0);
    for (size_t i = 0; i < picture.size(); i += 3)
        picture[i] = static_cast<unsigned char>(red);
    callback(handle, kZvIpcPictureKind, picture.data(), nullptr, 2, 2, user);
    // Returning the handle reports success; -1 reports failure.
    return handle;
}

// A stop call that always reports 0.
int quietStop(int)
{
    return 0;
}

class Host final : public IpcPageHost
{
public:
    QString userName() const override { return QStringLiteral("admin"); }
    QString password() const override { return QStringLiteral("pw"); }
    // Failures are prefixed with "! ", so tests can tell them apart from success lines in the
    // recorded log.
    void writeLog(const QString& text, bool failure) override { log.append((failure ? "! " : "") + text); }
    void requestRefresh() override {}
    QStringList log;
};

class PreviewPage : public ::testing::Test
{
protected:
    // The SDK gets the counting backend before the page is built, and the page is given colourPlay
    // and quietStop in place of the real play and stop calls; warnings go to m_warned instead of a
    // dialog.
    void SetUp() override
    {
        qputenv("KESTRIX_HOME", m_home.path().toUtf8());
        m_service.setPlatform(m_network, m_adapters);
        ZvIpcSdkSetup::init(std::make_unique<CountingBackend>(m_logins),
                            ZvIpcSdkSetup::kDefaultSessionCapacity);
        m_page = std::make_unique<IpcPreviewPanel>(m_service, m_host, nullptr,
                                                   LivePlayCalls{&colourPlay, &quietStop});
        m_page->setWarner([this](const QString&, const QString& text) { m_warned.append(text); });
        m_page->resize(1200, 800);
    }
    void TearDown() override
    {
        // The page is destroyed first, while the SDK still exists, and only then is the SDK torn
        // down.
        m_page.reset();
        Zv_Sdk_Destroy();
        qunsetenv("KESTRIX_HOME");
    }

    // Index 1 gives name cam1, an address ending in .1, and the row key returned here, ending in
    // ":01"; index 10 would give ":0A", in upper case with two hex digits.
    QString addCamera(int index)
    {
        ZvIpcInfo record;
        const quint8 mac[6] = {0xAA, 0xBB, 0xCC, 0x00, 0x02, quint8(index)};
        std::copy(mac, mac + 6, record.mac);
        ZvText::copy(record.deviceName, QStringLiteral("cam%1").arg(index));
        ZvText::copy(record.ipv4Address, QStringLiteral("10.0.0.%1").arg(index));
        record.httpPort = 80;
        record.activeStatus = 1;
        // Flushing the lists makes the new record reach the page's table straight away.
        m_service.lists()->addOrUpdate(record, false);
        m_service.lists()->flush();
        return QStringLiteral("AA:BB:CC:00:02:%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
    }
    void check(const QString& mac, bool on)
    {
        IpcDeviceTable& table = *m_page->table();
        table.setRowCheckState(table.rowOfKey(mac), on ? Qt::Checked : Qt::Unchecked);
    }
    // colourPlay sends a picture of one colour, so any pixel's red equals the last part of the
    // playing camera's address.
    int shownRed() const { return m_page->video()->grab().toImage().pixelColor(5, 5).red(); }

    QTemporaryDir m_home;
    MemoryCaptureNetwork m_network;
    ZvspFixedAdapterTable m_adapters;
    DiscoveryService m_service;
    Logins m_logins;
    Host m_host;
    std::unique_ptr<IpcPreviewPanel> m_page;
    QStringList m_warned;
};

} // namespace

TEST_F(PreviewPage, PlaysTheFirstCheckedCameraAndRefusesOneBeingUpgraded)
{
    // Play with an empty table warns and does nothing else.
    m_page->OnBtnPlay();
    EXPECT_EQ(m_warned, QStringList{QStringLiteral("Please select one device at least.")});
    const QString a = addCamera(1);
    const QString b = addCamera(2);
    m_page->OnBtnPlay();
    EXPECT_TRUE(m_host.log.isEmpty()) << "rows but none checked: nothing happens";

    // Camera B is marked as being upgraded, so Play on it fails with a logged failure and no login
    // is attempted.
    m_page->ReturnIsUpgrading(true, {b});
    check(b, true);
    m_page->OnBtnPlay();
    EXPECT_EQ(m_host.log, QStringList{QStringLiteral("! Fail to play video.")});
    EXPECT_TRUE(m_logins.addresses.isEmpty()) << "a camera being upgraded is not logged in to";
    EXPECT_FALSE(m_page->isPlaying());

    m_page->ReturnIsUpgrading(false, {});
    check(a, true);
    m_page->OnBtnPlay();
    ASSERT_TRUE(m_page->isPlaying());
    EXPECT_EQ(m_host.log.last(), QStringLiteral("Play video successfully."));
    EXPECT_EQ(m_page->playButton()->text(), QStringLiteral("Stop"));
    QApplication::processEvents();
    // Camera A's picture is painted only once events have been processed.
    EXPECT_EQ(shownRed(), 1) << "the first checked row in view order is camera A";

    m_page->OnBtnPlay();
    EXPECT_EQ(m_host.log.last(), QStringLiteral("Stop video successfully."));
    EXPECT_EQ(m_page->playButton()->text(), QStringLiteral("Play"));
    check(a, false);
    m_page->OnBtnPlay();
    QApplication::processEvents();
    EXPECT_EQ(shownRed(), 2) << "Play on B after A shows B";
    // Camera A was logged in to first; B was logged in to when it was played after A.
    EXPECT_EQ(m_logins.addresses.first(), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(m_logins.addresses.contains(QStringLiteral("10.0.0.2")));

    // A double click shows the picture full screen and another one puts it back into the page.
    VideoWidget* video = m_page->video();
    QWidget* home = video->parentWidget();
    QTest::mouseDClick(video, Qt::LeftButton);
    EXPECT_TRUE(video->isFullScreenView());
    EXPECT_TRUE(video->isWindow());
    // Full screen uses a 1920 by 1080 background, against 450 by 230 inside the page.
    EXPECT_EQ(video->backgroundRect().size(), QSize(1920, 1080));
    QTest::mouseDClick(video, Qt::LeftButton);
    EXPECT_FALSE(video->isWindow());
    EXPECT_EQ(video->parentWidget(), home);
    EXPECT_EQ(video->backgroundRect().size(), QSize(450, 230));
    // The page may go while the picture is full screen: the widget goes with it.
    QTest::mouseDClick(video, Qt::LeftButton);

    // The upgrade page about to upgrade B ends its preview.
    m_page->CheckPreview(b);
    EXPECT_FALSE(m_page->isPlaying());
    EXPECT_EQ(m_host.log.last(), QStringLiteral("Stop video successfully."));
}
