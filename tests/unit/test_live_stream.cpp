// Live video in the camera library: the address with its credentials, the sizes taken, the watchdog's
// timing, and a stop that ends an open the camera never answers.
#include "sdk/CameraBackend.h"
#include "sdk/LivePicture.h"
#include "sdk/LiveStream.h"
#include "sdk/RtspAddress.h"
#include "sdk/StreamWatchdog.h"
#include "sdk/ZvIpcLivePlay.h"
#include "sdk/ZvIpcSdk.h"
#include "support/StubCameraSession.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Percent-encoding by hand from RFC 3986: ':' 3A, '@' 40, '/' 2F, '#' 23, ' ' 20, 'é' C3 A9 in UTF-8.
TEST(LiveStreamAddress, CredentialsArePercentEncoded)
{
    struct Case
    {
        const char* address;
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {"rtsp://198.18.0.100:554/stream0", "admin", "p@x/y:z#",
         "rtsp://admin:p%40x%2Fy%3Az%23@198.18.0.100:554/stream0"},
        {"rtsp://198.18.0.100/stream1?channel=1", "ad:min", "p\xc3\xa9 w",
         "rtsp://ad%3Amin:p%C3%A9%20w@198.18.0.100/stream1?channel=1"},
        {"rtsp://198.18.0.100/stream0", "", "", "rtsp://198.18.0.100/stream0"},
        // Not a plain stream address: another scheme, credentials of its own, nothing at all.
        {"http://198.18.0.100/stream0", "admin", "x", ""},
        {"rtsp://other:secret@198.18.0.100/stream0", "admin", "x", ""},
        {"", "admin", "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtspAddress::withCredentials(QString::fromUtf8(c.address), QString::fromUtf8(c.user),
                                               QString::fromUtf8(c.password)),
                  QByteArray(c.expected))
            << c.address;
    EXPECT_EQ(RtspAddress::withoutCredentials(
                  QStringLiteral("Connection to rtsp://admin:p%40x@198.18.0.100:554/stream0 failed")),
              QStringLiteral("Connection to rtsp://198.18.0.100:554/stream0 failed"));
}

TEST(LiveStreamPicture, SizesOutsideOneTo8192AreRefused)
{
    struct Case
    {
        int width;
        int height;
        bool allowed;
        std::size_t bytes; // width * height * 3, by hand
    } cases[] = {
        {1920, 1080, true, 6220800},   {1366, 768, true, 3147264}, {1, 1, true, 3},
        {8192, 8192, true, 201326592}, {0, 1080, false, 0},        {1920, 0, false, 0},
        {-2, 1080, false, 0},          {8193, 1, false, 0},        {1, 8193, false, 0},
        {65536, 65536, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LivePictureSize::allowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
        if (c.allowed)
            EXPECT_EQ(LivePictureSize::rgbBytes(c.width, c.height), c.bytes) << c.width << "x" << c.height;
    }
}

TEST(LiveStreamWatchdog, StallsAfterFiveSecondsWithoutPictureAndBacksOff)
{
    ManualClock clock;
    StreamWatchdog watchdog(clock);
    watchdog.opening();
    clock.advance(4999);
    EXPECT_FALSE(watchdog.stalled());
    clock.advance(1);
    EXPECT_TRUE(watchdog.stalled());
    watchdog.picture();
    EXPECT_FALSE(watchdog.stalled());
    clock.advance(4999);
    EXPECT_FALSE(watchdog.stalled());

    // Attempts without a picture double the wait up to 8 s; a picture starts again from 0.5 s.
    watchdog.opening();
    clock.advance(5000);
    for (const qint64 expected : {500, 1000, 2000, 4000, 8000, 8000})
        EXPECT_EQ(watchdog.nextBackoffMs(), expected);
    watchdog.picture();
    EXPECT_EQ(watchdog.nextBackoffMs(), 500);
    EXPECT_EQ(watchdog.nextBackoffMs(), 1000);
}

// A camera that takes the connection and never answers: the stream's open blocks on it.
class SilentCamera
{
public:
    SilentCamera() { m_server.listen(QHostAddress::LocalHost); }
    QString address(int stream = 0) const
    {
        return QStringLiteral("rtsp://127.0.0.1:%1/stream%2").arg(m_server.serverPort()).arg(stream);
    }
    // Waits until the stream connected (its open now waits for an answer).
    bool connected()
    {
        return m_server.waitForNewConnection(5000) && (m_client = m_server.nextPendingConnection());
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr; // child of the server
};

bool waitUntil(const std::atomic_bool& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < timeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done;
}

// The stall rule reads the injected clock: real time passing does not end the open, the clock does.
TEST(LiveStreamWatchdog, OpenThatNeverAnswersEndsOnTheInjectedClock)
{
    SilentCamera camera;
    ManualClock clock;
    std::atomic_int pictures{0};
    LiveStream stream(
        camera.address().toUtf8(), [&](const LivePicture&) { ++pictures; }, clock);
    std::atomic_bool done{false};
    std::atomic_bool opened{true};
    std::thread starter([&] {
        opened = stream.start();
        done = true;
    });
    ASSERT_TRUE(camera.connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done);
    clock.advance(StreamWatchdog::kStallMs);
    EXPECT_TRUE(waitUntil(done, 3000));
    starter.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(pictures, 0);
}

class SilentCameraSession final : public StubCameraSession
{
public:
    explicit SilentCameraSession(QString base) : m_base(std::move(base)) {}
    int streamAddress(int stream, QString& url) override
    {
        url = m_base + QString::number(stream);
        return 0;
    }
    CameraCredentials credentials() const override
    {
        return {QStringLiteral("admin"), QStringLiteral("s@cret")};
    }

private:
    QString m_base;
};

class SilentCameraBackend final : public CameraBackend
{
public:
    explicit SilentCameraBackend(QString base) : m_base(std::move(base)) {}
    std::shared_ptr<CameraSession> open(const CameraEndpoint&, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        error = CameraLoginError::None;
        return std::make_shared<SilentCameraSession>(m_base);
    }

private:
    QString m_base;
};

void countPicture(int, int, const unsigned char*, void*, int, int, void* user)
{
    ++*static_cast<std::atomic_int*>(user);
}

class LivePlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZvIpcSdkSetup::init(std::make_unique<SilentCameraBackend>(camera.address().chopped(1)), 16);
        handle = Zv_Ipc_Login("127.0.0.1", "127.0.0.1", 80, "admin", "s@cret", 0);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override { Zv_Sdk_Destroy(); }

    SilentCamera camera;
    int handle = -1;
    std::atomic_int pictures{0};
};

TEST_F(LivePlayTest, StopDuringABlockedOpenReturnsWithin500Ms)
{
    unsigned char param[kZvIpcPlayParamSize] = {};
    std::atomic_int result{0};
    std::atomic_bool done{false};
    std::thread player([&] {
        result = Zv_IpcClient_LivePlay(handle, param, &countPicture, &pictures);
        done = true;
    });
    ASSERT_TRUE(camera.connected());
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(Zv_IpcClient_StopLivePlay(handle), 0);
    EXPECT_LT(stopping.elapsed(), 500);
    EXPECT_TRUE(waitUntil(done, 500));
    player.join();
    EXPECT_LT(result, 0);
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(Zv_IpcClient_StopLivePlay(handle), -1);
}

TEST_F(LivePlayTest, RefusesWhatCannotPlay)
{
    unsigned char thirdStream[kZvIpcPlayParamSize] = {2};
    EXPECT_LT(Zv_IpcClient_LivePlay(handle, nullptr, nullptr, &pictures), 0);
    EXPECT_LT(Zv_IpcClient_LivePlay(handle, thirdStream, &countPicture, &pictures), 0);
    EXPECT_LT(Zv_IpcClient_LivePlay(handle + 1000, nullptr, &countPicture, &pictures), 0);
    EXPECT_EQ(Zv_IpcClient_StopLivePlay(handle), -1);
}

} // namespace
