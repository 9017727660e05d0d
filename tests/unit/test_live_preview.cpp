// The preview page's core: Play and Stop with their log lines, the login tied to the camera, the
// refusal of a camera being upgraded, the picture buffer, and the tuning jobs (live changes, Save,
// Cancel) against cameras played by a backend in memory.
#include "ipc/preview/LivePreview.h"
#include "ipc/preview/PreviewPicture.h"
#include "ipc/preview/PreviewScene.h"
#include "ipc/preview/PreviewTuning.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSdk.h"
#include "sdk/ZvIpcSession.h"
#include "support/StubCameraSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// Cameras in memory, by address: their settings groups, and every login and write they saw.
struct Cameras
{
    // FakeSession and FakeBackend take it around each access to the fields below.
    std::mutex mutex;
    // operator[] makes an empty entry on first use; a group never set reads as an empty object.
    QHash<QString, QHash<int, QJsonObject>> groups; // by address, then CameraSettingsGroup
    QStringList logins;                             // "address user" of every login
    QStringList failRead;                           // addresses whose settings reads fail
    QStringList failWrite;                          // addresses whose settings writes fail
    QStringList writes;                             // "address group" of every write taken
};

class FakeSession final : public StubCameraSession
{
public:
    FakeSession(Cameras& cameras, QString address) : m_cameras(cameras), m_address(std::move(address)) {}
    QString address() const { return m_address; }
    CameraSystemInfo systemInfo() const override
    {
        CameraSystemInfo info;
        info.model = QStringLiteral("KX-IPC-8360");
        info.interfaceVersion = QStringLiteral("2.4.04");
        return info;
    }
    // A read hands back the whole group object as last written, or an empty one; a listed address
    // makes every read fail with kCameraRefused.
    int settings(CameraSettingsGroup group, int, QJsonObject& out) override
    {
        std::lock_guard<std::mutex> lock(m_cameras.mutex);
        if (m_cameras.failRead.contains(m_address))
            return kCameraRefused;
        out = m_cameras.groups[m_address].value(int(group));
        return kCameraOk;
    }
    // A write replaces the whole group object, not single keys, and is recorded in writes only
    // when taken, so refused writes leave no trace there.
    int setSettings(CameraSettingsGroup group, int, const QJsonObject& values) override
    {
        std::lock_guard<std::mutex> lock(m_cameras.mutex);
        if (m_cameras.failWrite.contains(m_address))
            return kCameraRefused;
        m_cameras.groups[m_address][int(group)] = values;
        m_cameras.writes.append(QStringLiteral("%1 %2").arg(m_address).arg(int(group)));
        return kCameraOk;
    }

private:
    Cameras& m_cameras;
    QString m_address;
};

// Addresses "unreachable", "forbidden" and "wrong" fail the login.
class FakeBackend final : public CameraBackend
{
public:
    explicit FakeBackend(Cameras& cameras) : m_cameras(cameras) {}
    // Every attempt is recorded, failed ones too, without the password; the error is chosen by
    // address, and any error returns nullptr instead of a session.
    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString& user, const QString&,
                                        CameraLoginError& error) override
    {
        std::lock_guard<std::mutex> lock(m_cameras.mutex);
        m_cameras.logins.append(endpoint.address + QLatin1Char(' ') + user);
        error = endpoint.address == QLatin1String("unreachable") ? CameraLoginError::Unreachable
                : endpoint.address == QLatin1String("forbidden") ? CameraLoginError::NoPermission
                : endpoint.address == QLatin1String("wrong")     ? CameraLoginError::BadCredentials
                                                                 : CameraLoginError::None;
        return error == CameraLoginError::None ? std::make_shared<FakeSession>(m_cameras, endpoint.address)
                                               : nullptr;
    }

private:
    Cameras& m_cameras;
};

// The live-play calls as a camera library whose streams send one 4 x 2 picture of the camera's colour
// at once: which camera a stream shows is seen in the picture.
struct Streams
{
    // Handles passed to stop, in call order; static so plain function pointers reach them, and
    // cleared in each SetUp.
    static inline std::vector<int> stopped;
    // Makes every play fail with -1.
    static inline bool refuse = false;

    // Fails with -1 when refused, without parameters, or for a handle with no session; otherwise
    // sends one picture filled with the camera's colour and returns the handle as the stream's id.
    static int play(int handle, const unsigned char* param, Zv_IpcClient_PictureCallback callback, void* user)
    {
        if (refuse || !param)
            return -1;
        const std::shared_ptr<CameraSession> session = zvIpcSession(handle);
        if (!session)
            return -1;
        // The camera's colour: the last number of its address.
        const auto* camera = static_cast<const FakeSession*>(session.get());
        const auto colour =
            static_cast<unsigned char>(camera->address().section(QLatin1Char('.'), -1).toInt());
        // 4 x 2 pixels at 3 bytes each: 24 bytes.
        std::vector<unsigned char> picture(4 * 2 * 3, colour);
        callback(handle, kZvIpcPictureKind, picture.data(), nullptr, 4, 2, user);
        callback(handle, 1, picture.data(), nullptr, 4, 2, user); // not a picture: ignored
        return handle;
    }
    static int stop(int handle)
    {
        stopped.push_back(handle);
        return 0;
    }
};

class RecordingSink final : public PreviewPictureSink
{
public:
    // Keeps the first byte of the latest picture, which names the camera it came from, and counts
    // only pictures of positive size.
    void showPicture(const unsigned char* data, int width, int height) override
    {
        firstByte = data[0];
        pictures += width > 0 && height > 0 ? 1 : 0;
    }
    void clearPicture() override { ++clears; }
    void setPlaying(bool on) override { playing = on; }

    int firstByte = -1;
    int pictures = 0;
    int clears = 0;
    bool playing = false;
};

class LivePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backend keeps a reference to the fixture's cameras, which live as long as the
        // fixture.
        ZvIpcSdkSetup::init(std::make_unique<FakeBackend>(cameras), ZvIpcSdkSetup::kDefaultSessionCapacity);
        Streams::stopped.clear();
        Streams::refuse = false;
    }
    void TearDown() override { Zv_Sdk_Destroy(); }

    static PreviewCamera camera(const QString& address, int last)
    {
        // With last 1 the identifier ends in :01; the number is zero-padded to two digits.
        return {QStringLiteral("02:18:01:00:00:%1").arg(last, 2, 10, QLatin1Char('0')), address, 80};
    }

    Cameras cameras;
    RecordingSink sink;
};

// The play and stop calls LivePreview uses in these tests, in place of the camera library's own.
const LivePlayCalls kStreams{&Streams::play, &Streams::stop};

} // namespace

TEST_F(LivePreviewTest, StartAndStopTellTheirOutcomeInTheLog)
{
    struct Case
    {
        QString address;
        int id;
        QString text;
    };
    // Failed logins before a start, by the library's last error (5, 7, anything else).
    const Case failures[] = {
        {QStringLiteral("unreachable"), 86009,
         QStringLiteral("Fail to play video. Please check the network settings.")},
        {QStringLiteral("forbidden"), 63030, QStringLiteral("Fail to login, no permission.")},
        {QStringLiteral("wrong"), 86010,
         QStringLiteral("Fail to play video. Please check your username and password.")},
    };
    LivePreview preview(sink, kStreams);
    for (const Case& c : failures) {
        // toggle starts a stream when nothing plays and stops it otherwise; each failed login
        // leaves the preview stopped.
        const PreviewLogLine line =
            preview.toggle(camera(c.address, 1), QStringLiteral("admin"), QStringLiteral("pw"), false);
        EXPECT_EQ(line.messageId, c.id) << c.address.toStdString();
        EXPECT_EQ(line.text, c.text);
        EXPECT_TRUE(line.failure);
        EXPECT_FALSE(preview.isPlaying());
    }
    // Code 1 is neither 5 nor 7, so it gets the same line as bad credentials.
    EXPECT_EQ(LivePreview::loginFailure(1).messageId, 86010);

    const PreviewLogLine started = preview.toggle(camera(QStringLiteral("10.0.0.1"), 1),
                                                  QStringLiteral("admin"), QStringLiteral("pw"), false);
    EXPECT_EQ(started.text, QStringLiteral("Play video successfully."));
    EXPECT_FALSE(started.failure);
    EXPECT_TRUE(sink.playing);
    EXPECT_EQ(sink.pictures, 1) << "only pictures (kind 0) reach the sink";

    // With a stream running, an empty camera is enough for toggle to stop it; stop runs once and
    // the sink is cleared once.
    const PreviewLogLine stopped = preview.toggle({}, QString(), QString(), false);
    EXPECT_EQ(stopped.messageId, 86001);
    EXPECT_EQ(stopped.text, QStringLiteral("Stop video successfully."));
    EXPECT_FALSE(sink.playing);
    EXPECT_EQ(sink.clears, 1);
    EXPECT_EQ(Streams::stopped.size(), 1u);

    // A start the library refuses is a failure the log shows, not silence.
    Streams::refuse = true;
    // The login itself succeeds; only play returns -1.
    const PreviewLogLine refused = preview.toggle(camera(QStringLiteral("10.0.0.1"), 1),
                                                  QStringLiteral("admin"), QStringLiteral("pw"), false);
    EXPECT_EQ(refused.messageId, 86005);
    EXPECT_EQ(refused.text, QStringLiteral("Fail to play video."));
    EXPECT_TRUE(refused.failure);
    EXPECT_FALSE(preview.isPlaying());
}

TEST_F(LivePreviewTest, ACameraBeingUpgradedIsRefusedBeforeAnyLogin)
{
    LivePreview preview(sink, kStreams);
    // The last argument marks the camera as being upgraded; the refusal comes before the backend
    // is asked, so no login is recorded.
    const PreviewLogLine line = preview.toggle(camera(QStringLiteral("10.0.0.1"), 1), QStringLiteral("admin"),
                                               QStringLiteral("pw"), true);
    EXPECT_EQ(line.messageId, 86005);
    EXPECT_TRUE(line.failure);
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_TRUE(cameras.logins.isEmpty());
}

TEST_F(LivePreviewTest, PlayOnAnotherCameraOrWithOtherCredentialsLogsInThere)
{
    LivePreview preview(sink, kStreams);
    const QString user = QStringLiteral("admin");
    preview.toggle(camera(QStringLiteral("10.0.0.1"), 1), user, QStringLiteral("pw"), false);
    const int firstPicture = sink.firstByte;
    preview.toggle({}, QString(), QString(), false);
    // The same camera again: the kept login serves.
    preview.toggle(camera(QStringLiteral("10.0.0.1"), 1), user, QStringLiteral("pw"), false);
    EXPECT_EQ(sink.firstByte, firstPicture);
    preview.toggle({}, QString(), QString(), false);

    preview.toggle(camera(QStringLiteral("10.0.0.2"), 2), user, QStringLiteral("pw"), false);
    EXPECT_TRUE(preview.isPlaying());
    EXPECT_EQ(preview.playingCamera().address, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(firstPicture, 1);
    EXPECT_EQ(sink.firstByte, 2) << "the picture comes from the second camera's stream";
    preview.toggle({}, QString(), QString(), false);

    preview.toggle(camera(QStringLiteral("10.0.0.2"), 2), QStringLiteral("operator"), QStringLiteral("pw2"),
                   false);
    EXPECT_EQ(cameras.logins, QStringList({QStringLiteral("10.0.0.1 admin"), QStringLiteral("10.0.0.2 admin"),
                                           QStringLiteral("10.0.0.2 operator")}));
}

TEST_F(LivePreviewTest, RestoreStartsTheRunningStreamAgainOnItsHandle)
{
    LivePreview preview(sink, kStreams);
    EXPECT_EQ(preview.restore().messageId, 0) << "nothing runs, nothing to say";
    preview.toggle(camera(QStringLiteral("10.0.0.1"), 1), QStringLiteral("admin"), QStringLiteral("pw"),
                   false);
    // restore stops the running stream once and plays it again on the kept login, so a second
    // picture arrives with no new login and log id 86000.
    const PreviewLogLine line = preview.restore();
    EXPECT_EQ(line.messageId, 86000);
    EXPECT_TRUE(preview.isPlaying());
    ASSERT_EQ(Streams::stopped.size(), 1u);
    EXPECT_EQ(cameras.logins.size(), 1) << "no second login";
    EXPECT_EQ(sink.pictures, 2);
}

TEST(PreviewPicture, ReusesTheBufferForOneSizeAndRefusesImpossibleSizes)
{
    PreviewPicture picture;
    std::vector<unsigned char> small(1366 * 2 * 3, 7);
    EXPECT_TRUE(picture.take(small.data(), 1366, 2));
    EXPECT_TRUE(picture.take(small.data(), 1366, 2));
    EXPECT_EQ(picture.allocations(), 1);
    // The second take of the same size reuses the buffer; 2 x 1366 holds as many bytes as 1366 x 2
    // yet allocates anew, so reuse goes by the dimensions.
    EXPECT_TRUE(picture.take(small.data(), 2, 1366));
    EXPECT_EQ(picture.allocations(), 2);
    picture.read([](const unsigned char* data, int width, int height, int bytesPerLine) {
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 1366);
        // Rows are packed: 2 pixels at 3 bytes give 6 bytes per line, and the last byte sits at 2
        // * 1366 * 3 - 1 = 8195.
        EXPECT_EQ(bytesPerLine, 6);
        EXPECT_EQ(data[2 * 1366 * 3 - 1], 7);
    });
    // Zero, negative and 8193 on either side are refused, as is the lowest int; a refused take
    // allocates nothing, so the count stays 2.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {8193, 1}, {1, 8193}, {-2147483647 - 1, 1}};
    for (const auto& size : sizes)
        EXPECT_FALSE(picture.take(small.data(), size[0], size[1])) << size[0] << " x " << size[1];
    EXPECT_FALSE(picture.take(nullptr, 2, 2));
    EXPECT_EQ(picture.allocations(), 2);
    picture.clear();
    EXPECT_TRUE(picture.isEmpty());
}

namespace {

// The scene values in memory; a camera at "noscene" does not answer them.
class FakeScene final : public PreviewSceneAccess
{
public:
    // Every camera lists the same two scenes; reads fail only for noscene and otherwise return
    // what was last written, empty if nothing was.
    bool scenes(const IpcCameraTarget&, const QString&, const QString&, QStringList& names) override
    {
        names = QStringList{QStringLiteral("Standard"), QStringLiteral("Indoor")};
        return true;
    }
    bool read(const IpcCameraTarget& target, const QString&, const QString&, QJsonObject& values) override
    {
        if (target.address == QLatin1String("noscene"))
            return false;
        values = kept.value(target.address);
        return true;
    }
    bool write(const IpcCameraTarget& target, const QString&, const QString&,
               const QJsonObject& values) override
    {
        kept[target.address] = values;
        return true;
    }
    QHash<QString, QJsonObject> kept;
};

// Atomic so the test body and the queue's jobs can share them without a data race.
std::atomic_int g_scheduleWrites{0};
std::atomic_bool g_failEnhancement{false};

// When set, fails with -1 before the library is reached; otherwise forwards to it.
int failingEnhancement(int handle, const Zv_Ipc_EnhancementConfig* config)
{
    return g_failEnhancement ? -1 : Zv_Ipc_SetEnhancementConfig(handle, config);
}

// Counts every schedule write attempted, then forwards it to the library.
int countingSchedule(int handle, const Zv_Ipc_WhitebalanceSchedule* schedule)
{
    ++g_scheduleWrites;
    return Zv_Ipc_SetWhitebalanceSchedule(handle, schedule);
}

PreviewTuning::Calls testCalls()
{
    // Copies the library's calls and swaps in the two above.
    PreviewTuning::Calls calls = PreviewTuning::kLibraryCalls;
    calls.setEnhancement = &failingEnhancement;
    calls.setSchedule = &countingSchedule;
    return calls;
}

// A namespace-level constant so the pointer handed to each queue stays valid for the queue's whole
// life.
const PreviewTuning::Calls kTestCalls = testCalls();

// What a queue reported.
struct Reports
{
    explicit Reports(PreviewTuningQueue& queue)
    {
        // Both connections use the queue as context, so they end with it; lines gathers each
        // camera's log text and cancels each Cancel's count of failed cameras.
        QObject::connect(&queue, &PreviewTuningQueue::cameraLine, &queue,
                         [this](const IpcCameraJobResult& result) { lines.append(result.line); });
        QObject::connect(&queue, &PreviewTuningQueue::cancelFinished, &queue,
                         [this](int failed) { cancels.append(failed); });
    }
    QStringList lines;
    QList<int> cancels;
};

bool waitIdle(const PreviewTuningQueue& queue)
{
    // Runs the event loop in slices of up to 10 ms for at most 10 s, so queued reports arrive;
    // false on timeout, which the callers' ASSERT turns into a failure rather than a hang.
    QDeadlineTimer deadline(10000);
    while (!queue.isIdle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return queue.isIdle();
}

class PreviewTuningTest : public LivePreviewTest
{
protected:
    void SetUp() override
    {
        LivePreviewTest::SetUp();
        g_scheduleWrites = 0;
        g_failEnhancement = false;
        for (const auto& [address, brightness] :
             {std::pair<const char*, int>{"10.0.0.1", 30}, {"10.0.0.2", 70}})
            cameras.groups[QLatin1String(address)][int(CameraSettingsGroup::ImagingSettings)] =
                QJsonObject{{QStringLiteral("brightness"), brightness}, {QStringLiteral("contrast"), 50}};
    }
    int brightnessOf(const char* address)
    {
        return cameras.groups[QLatin1String(address)][int(CameraSettingsGroup::ImagingSettings)]
            .value(QLatin1String("brightness"))
            .toInt();
    }
    static IpcCameraTarget target(const char* address, int last)
    {
        return {QStringLiteral("02:18:01:00:00:%1").arg(last, 2, 10, QLatin1Char('0')),
                QLatin1String(address), 80};
    }
    static PreviewTuningQueue::Change brightness(int value)
    {
        // A Change edits the records; this one sets only the image brightness.
        return [value](PreviewRecords& records) { records.image.brightness = value; };
    }

    // Declared before queue so it exists when queue is built from it; the raw pointer stays for
    // inspection after the queue takes ownership.
    FakeScene* scene = new FakeScene;
    PreviewTuningQueue queue{std::unique_ptr<PreviewSceneAccess>(scene), nullptr, &kTestCalls};
    const QString user = QStringLiteral("admin");
    const QString password = QStringLiteral("pw");
};

} // namespace

TEST_F(PreviewTuningTest, CancelGivesEachTouchedCameraItsOwnRecordBack)
{
    Reports reports(queue);
    const QVector<IpcCameraTarget> both{target("10.0.0.1", 1), target("10.0.0.2", 2)};
    queue.change(both, user, password, TuningPage::Image, brightness(55));
    // Two live changes in a row: both cameras end at 60, and Cancel must still bring back 30 and
    // 70 from before the first, not 55.
    queue.change(both, user, password, TuningPage::Image, brightness(60));
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(brightnessOf("10.0.0.1"), 60);
    EXPECT_EQ(brightnessOf("10.0.0.2"), 60);
    EXPECT_TRUE(reports.lines.isEmpty()) << "live changes that work say nothing";

    queue.cancel(user, password);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(brightnessOf("10.0.0.1"), 30);
    EXPECT_EQ(brightnessOf("10.0.0.2"), 70);
    // One Cancel finished with no failed camera.
    EXPECT_EQ(reports.cancels, QList<int>{0});

    // A camera that refuses its restore is a failure in the log, and a later Cancel tries it again.
    queue.change(both, user, password, TuningPage::Image, brightness(40));
    ASSERT_TRUE(waitIdle(queue));
    cameras.failWrite = QStringList{QStringLiteral("10.0.0.2")};
    queue.cancel(user, password);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(reports.cancels, QList<int>({0, 1}));
    EXPECT_EQ(reports.lines, QStringList{QStringLiteral(
                                 "[02:18:01:00:00:02] [10.0.0.2] Fail to cancel out of the changes.")});
    EXPECT_EQ(brightnessOf("10.0.0.1"), 30);
    cameras.failWrite.clear();
    queue.cancel(user, password);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(brightnessOf("10.0.0.2"), 70);
    EXPECT_EQ(reports.cancels.last(), 0);
}

TEST_F(PreviewTuningTest, ALiveChangeWhoseReadFailsWritesNothing)
{
    Reports reports(queue);
    cameras.failRead = QStringList{QStringLiteral("10.0.0.2")};
    queue.change({target("10.0.0.1", 1), target("10.0.0.2", 2)}, user, password, TuningPage::Image,
                 brightness(90));
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(cameras.writes,
              QStringList{QStringLiteral("10.0.0.1 %1").arg(int(CameraSettingsGroup::ImagingSettings))});
    EXPECT_EQ(reports.lines, QStringList{QStringLiteral(
                                 "[02:18:01:00:00:02] [10.0.0.2] Fail to read the picture settings.")});
    // Nothing was changed there, so Cancel has nothing to give it back.
    cameras.failRead.clear();
    queue.cancel(user, password);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(brightnessOf("10.0.0.2"), 70);
}

TEST_F(PreviewTuningTest, SaveWritesTheScheduleOnlyAfterTheEnhancement)
{
    Reports reports(queue);
    PreviewRecords records;
    records.enhancement.whiteBalanceMode = 6;
    records.schedule.enabled = 1;
    records.schedule.dayStart[2] = 8 * 60;
    // With the enhancement failing, the schedule is never written and the failure is logged.
    g_failEnhancement = true;
    queue.save({target("10.0.0.1", 1)}, user, password, TuningPage::Enhancement, records);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(g_scheduleWrites, 0);
    g_failEnhancement = false;
    queue.save({target("10.0.0.1", 1), target("wrong", 3)}, user, password, TuningPage::Enhancement, records);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(g_scheduleWrites, 1);
    const QJsonObject kept =
        cameras.groups[QStringLiteral("10.0.0.1")][int(CameraSettingsGroup::WhiteBalanceSchedule)];
    // dayStart[2] = 8 * 60 = 480 is stored under the key dayStart2.
    EXPECT_EQ(kept.value(QLatin1String("dayStart2")).toInt(), 480);

    EXPECT_EQ(reports.lines,
              QStringList({QStringLiteral("[02:18:01:00:00:01] [10.0.0.1] Fail to set enhancement."),
                           QStringLiteral("[02:18:01:00:00:01] [10.0.0.1] Set enhancement successfully."),
                           QStringLiteral("[02:18:01:00:00:03] [wrong] Fail to set enhancement. Username or "
                                          "password is incorrect.")}));
}

TEST_F(PreviewTuningTest, SceneValuesAreWrittenOnlyWhereTheyWereRead)
{
    scene->kept[QStringLiteral("10.0.0.1")] = QJsonObject{{QStringLiteral("powerLineFrequency"), 50}};
    const auto sixty = [](PreviewRecords& records) {
        records.scene.insert(QStringLiteral("powerLineFrequency"), 60);
    };
    queue.change({target("10.0.0.1", 1), target("noscene", 2)}, user, password, TuningPage::Display, sixty);
    ASSERT_TRUE(waitIdle(queue));
    EXPECT_EQ(
        scene->kept.value(QStringLiteral("10.0.0.1")).value(QLatin1String("powerLineFrequency")).toInt(), 60);
    EXPECT_FALSE(scene->kept.contains(QStringLiteral("noscene")));
}

TEST(PreviewScene, ReadsOnlyWellFormedReplies)
{
    QStringList names;
    // A sceneList array is required; its non-string items are skipped, here the 3.
    EXPECT_TRUE(PreviewScene::parseScenes(R"({"sceneList": ["Indoor", 3, "Outdoor"]})", names));
    EXPECT_EQ(names, QStringList({QStringLiteral("Indoor"), QStringLiteral("Outdoor")}));
    EXPECT_FALSE(PreviewScene::parseScenes(R"({"sceneList": "Indoor"})", names));
    // A sceneList that is not an array, or a top level that is not an object, is refused.
    EXPECT_FALSE(PreviewScene::parseScenes("[1]", names));
    QJsonObject values;
    EXPECT_TRUE(
        PreviewScene::parseValues(R"({"powerLineFrequency": 60, "currentScene": 1.5, "other": 1})", values));
    EXPECT_EQ(values, (QJsonObject{{QStringLiteral("powerLineFrequency"), 60}}));
    EXPECT_FALSE(PreviewScene::parseValues("not json", values));
}
