// The camera library's handles: bounded, never given twice, and a stale one reaches no camera.
#include "sdk/CameraBackend.h"
#include "sdk/DeviceReply.h"
#include "sdk/ZvIpcSdk.h"
#include "support/StubCameraSession.h"

#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Counts what would have reached a camera.
struct Traffic
{
    // Atomic because the last-error test runs logins from 20 threads at once.
    std::atomic_int logins{0};
    std::atomic_int reboots{0};
};

class CountingSession final : public StubCameraSession
{
public:
    explicit CountingSession(Traffic& traffic) : m_traffic(traffic) {}
    // The comma operator counts the reboot and then returns 0, the result the tests expect
    // Zv_Ipc_RebootSystem to pass back when a session is reached.
    int reboot() override { return ++m_traffic.reboots, 0; }

private:
    Traffic& m_traffic;
};

// Logins succeed except at the addresses named after a failure.
class CountingBackend final : public CameraBackend
{
public:
    explicit CountingBackend(Traffic& traffic) : m_traffic(traffic) {}
    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        // Every attempt is counted, failed ones included, so the cap test can check that all 5000
        // logins reached the backend.
        ++m_traffic.logins;
        // Let the threads of a parallel test interleave between the login and the error read.
        std::this_thread::yield();
        // Only these three addresses fail; any other address logs in, and a session is made only
        // when the error is None.
        error = endpoint.address == QLatin1String("unreachable") ? CameraLoginError::Unreachable
                : endpoint.address == QLatin1String("forbidden") ? CameraLoginError::NoPermission
                : endpoint.address == QLatin1String("wrong")     ? CameraLoginError::BadCredentials
                                                                 : CameraLoginError::None;
        return error == CameraLoginError::None ? std::make_shared<CountingSession>(m_traffic) : nullptr;
    }

private:
    Traffic& m_traffic;
};

class CameraSdkTest : public ::testing::Test
{
protected:
    // Each test installs its own backend and table capacity, and TearDown shuts the library down
    // after every test.
    void install(int capacity) { ZvIpcSdkSetup::init(std::make_unique<CountingBackend>(traffic), capacity); }
    void TearDown() override { Zv_Sdk_Destroy(); }

    Traffic traffic;
};

// 5000 logins run through a table of 64. Handles must rise and never repeat, and only the newest
// 64 stay. The checks on kept handles rely on handles rising by one: with a last handle L,
// sessions L-63 through L remain and L-64 is gone.
TEST_F(CameraSdkTest, KeepsTheTableAtItsCapAndAnEvictedHandleReachesNoCamera)
{
    constexpr int kCap = 64;
    install(kCap);
    QSet<int> handles;
    int last = -1;
    for (int i = 0; i < 5000; ++i) {
        const int handle = Zv_Ipc_Login("198.18.0.20", "198.18.0.20", 80, "admin", "pw", 0);
        ASSERT_GT(handle, last);
        handles.insert(handle);
        last = handle;
    }
    EXPECT_EQ(handles.size(), 5000);
    EXPECT_EQ(ZvIpcSdkSetup::sessionCount(), kCap);

    // Three refused handles, an early one, the one just evicted and -1, must reach no camera. The
    // reboot count of 0 confirms this before the two kept handles are used.
    EXPECT_NE(Zv_Ipc_RebootSystem(1), 0);
    EXPECT_NE(Zv_Ipc_RebootSystem(last - kCap), 0);
    EXPECT_NE(Zv_Ipc_RebootSystem(-1), 0);
    EXPECT_EQ(traffic.reboots, 0);
    EXPECT_EQ(Zv_Ipc_RebootSystem(last - kCap + 1), 0);
    EXPECT_EQ(Zv_Ipc_RebootSystem(last), 0);
    EXPECT_EQ(traffic.reboots, 2);
    EXPECT_EQ(traffic.logins, 5000);
}

// With room for two, using first makes second the least recently used, so the third login evicts
// second.
TEST_F(CameraSdkTest, EvictsTheLeastRecentlyUsedSession)
{
    install(2);
    const int first = Zv_Ipc_Login("a", "a", 80, "admin", "pw", 0);
    const int second = Zv_Ipc_Login("b", "b", 80, "admin", "pw", 0);
    EXPECT_EQ(Zv_Ipc_RebootSystem(first), 0); // first is now the more recently used
    Zv_Ipc_Login("c", "c", 80, "admin", "pw", 0);
    EXPECT_EQ(Zv_Ipc_RebootSystem(first), 0);
    EXPECT_NE(Zv_Ipc_RebootSystem(second), 0);
}

// 20 threads use four kinds of address, with 200 logins each. The yield in open lets other
// threads' logins run between a login and its error read, so an error shared between threads would
// show as mismatches. A handle of 0 or more must come with no error, and only then.
TEST_F(CameraSdkTest, EachThreadReadsItsOwnLoginError)
{
    install(ZvIpcSdkSetup::kDefaultSessionCapacity);
    const struct
    {
        const char* address;
        int error;
    } kinds[] = {{"ok", kZvErrorNone},
                 {"wrong", kZvErrorCredentials},
                 {"forbidden", kZvErrorNoPermission},
                 {"unreachable", kZvErrorUnreachable}};
    std::atomic_int mismatches{0};
    std::vector<std::thread> threads;
    threads.reserve(20);
    for (int t = 0; t < 20; ++t) {
        threads.emplace_back([&, t] {
            const auto& kind = kinds[t % 4];
            for (int round = 0; round < 200; ++round) {
                const int handle = Zv_Ipc_Login(kind.address, kind.address, 80, "admin", "pw", 0);
                if (Zv_Sdk_GetLastError() != kind.error || (handle >= 0) != (kind.error == kZvErrorNone))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

// A handle given before Zv_Sdk_Destroy is refused after a second setup, and the new handle is
// larger, so handle numbering carries across both setups.
TEST_F(CameraSdkTest, NeverGivesAHandleTwiceAcrossASecondSetUp)
{
    install(8);
    const int before = Zv_Ipc_Login("a", "a", 80, "admin", "pw", 0);
    Zv_Sdk_Destroy();
    install(8);
    EXPECT_NE(Zv_Ipc_RebootSystem(before), 0);
    EXPECT_GT(Zv_Ipc_Login("a", "a", 80, "admin", "pw", 0), before);
    EXPECT_EQ(traffic.reboots, 0);
}

TEST(CameraSdk, FailsEveryCallBeforeInitialisation)
{
    // Destroyed first because this test has no fixture; every call then fails, with
    // not-initialised as the last error.
    Zv_Sdk_Destroy();
    EXPECT_EQ(Zv_Ipc_Login("198.18.0.20", "198.18.0.20", 80, "admin", "pw", 0), -1);
    EXPECT_EQ(Zv_Sdk_GetLastError(), kZvErrorNotInitialised);
    char version[kZvIpcVersionSize] = {};
    EXPECT_NE(Zv_Ipc_GetSdkVersion(1, version), 0);
}

} // namespace

// A reply that names one member many times is refused before Qt's JSON reader sees it: that reader
// loses memory over such input (the leak checker fails this test if it gets through), and which of the
// repeated values counts would be a guess.
TEST(CameraReply, RefusesRepeatedMemberNames)
{
    // The body holds 200 members all called name, with values of 0 to 199 x's, after a result of
    // 0. parse must fail and leave the reply empty.
    QByteArray body = "{\"result\":0";
    for (int i = 0; i < 200; ++i)
        body += ",\"name\":\"" + QByteArray(i, 'x') + '"';
    body += '}';
    HttpResponse response;
    response.error = HttpResponse::Error::None;
    response.status = 200;
    response.body = body;
    QJsonObject reply;
    EXPECT_EQ(DeviceReply::parse(response, &reply), kCameraFailed);
    EXPECT_TRUE(reply.isEmpty());

    // The same shape with a single name member parses, so the refusal comes from the repetition
    // alone.
    response.body = "{\"result\":0,\"name\":\"x\"}";
    EXPECT_EQ(DeviceReply::parse(response, &reply), kCameraOk);
}
