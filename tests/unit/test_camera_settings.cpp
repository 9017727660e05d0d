// Camera settings: the interface-version gates, the stream rules of the video page and the batch that
// writes the page to many cameras, against cameras played by a backend in memory.
#include "ipc/settings/InterfaceVersion.h"
#include "ipc/settings/IpcSettingsBatch.h"
#include "ipc/settings/IpcSettingsPages.h"
#include "ipc/settings/IpcVideoWrite.h"
#include "ipc/settings/VideoGeneralBody.h"
#include "ipc/settings/VideoStreamRules.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSdk.h"
#include "support/StubCameraSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMap>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The gates compare versions field by field as numbers, so "2.10.01" clears every gate even though
// "2.10" sorts before "2.4" as text. A version with two fields, an empty string or non-numeric
// fields clears none of the gates. Each gate is a step further in the version: "2.4.01" opens only
// password and reset, "2.4.02" adds audio options, and "2.4.03" adds the system date form.
TEST(InterfaceVersionGates, ComparesFieldByFieldAsNumbers)
{
    // One row per version string, with the expected result of each of the three gates.
    const struct
    {
        const char* version;
        bool passwordAndReset;
        bool audioOptions;
        bool systemDateForm;
    } cases[] = {
        {"2.4.00", false, false, false}, {"2.4.01", true, false, false}, {"2.4.02", true, true, false},
        {"2.4.03", true, true, true},    {"2.10.01", true, true, true},  {"10.0", true, true, true},
        {"2.4", false, false, false},    {"", false, false, false},      {"x.y", false, false, false},
    };
    for (const auto& c : cases) {
        const QString version = QLatin1String(c.version);
        // Streaming the C string after each expectation names the failing version in the test
        // output.
        EXPECT_EQ(InterfaceVersion::atLeast(version, InterfaceVersion::kPasswordAndReset), c.passwordAndReset)
            << c.version;
        EXPECT_EQ(InterfaceVersion::atLeast(version, InterfaceVersion::kAudioOptions), c.audioOptions)
            << c.version;
        EXPECT_EQ(InterfaceVersion::atLeast(version, InterfaceVersion::kSystemDateForm), c.systemDateForm)
            << c.version;
    }
    // compare is positive when the first version is newer: the second fields are 10 and 4 compared
    // as numbers, so "2.10.01" wins on that field.
    EXPECT_GT(InterfaceVersion::compare(QStringLiteral("2.10.01"), QStringLiteral("2.4.02")), 0);
}

// Larger frames never get a smaller default than smaller frames in this table, and H.265 never
// gets more than H.264. For example, 1920*1080 gives 4096 for both codecs, while 1280*960 gives
// 4096 and 2048. A 640*360 frame is below every step and gets 0.
TEST(VideoStreamRules, DefaultBitRateBySizeAndCodec)
{
    // One row per frame size, with the expected default for each of the two codecs that have a
    // table.
    const struct
    {
        int width;
        int height;
        int h264;
        int h265;
    } cases[] = {
        {3840, 2160, 10240, 8192}, {3072, 2048, 8192, 6144}, {2592, 1944, 8192, 6144},
        {3440, 1936, 8192, 6144},  {3200, 1800, 8192, 6144}, {2880, 1620, 8192, 6144},
        {2592, 1520, 6144, 4096},  {2048, 1536, 6144, 4096}, {2560, 1440, 6144, 4096},
        {1920, 1080, 4096, 4096},  {1280, 960, 4096, 2048},  {1280, 720, 2048, 1024},
        {704, 576, 2048, 1024},    {640, 360, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoStreamRules::defaultBitrate(c.width, c.height, QStringLiteral("H.264")), c.h264)
            << c.width;
        EXPECT_EQ(VideoStreamRules::defaultBitrate(c.width, c.height, QStringLiteral("H.265")), c.h265)
            << c.width;
        // Codecs other than H.264 and H.265 have no default at any of these sizes and always come
        // back as 0.
        EXPECT_EQ(VideoStreamRules::defaultBitrate(c.width, c.height, QStringLiteral("MJPEG")), 0);
        EXPECT_EQ(VideoStreamRules::defaultBitrate(c.width, c.height, QStringLiteral("MPEG4")), 0);
    }
}

// The model name sets the upper bound: "KX-T2230" allows 180, "KX-Q2230" allows 240 and "KX-2230"
// allows 120. Any value below 1 is raised to 1, so both 0 and -5 become 1. The message id and text
// follow the model alone, so an in-range 50 still carries the 120 message.
TEST(VideoStreamRules, IFrameIntervalHeldToTheModelsRange)
{
    // Each row pairs a model and an entered interval with the held value and the model's message.
    const struct
    {
        const char* model;
        int given;
        int expected;
        int messageId;
        const char* message;
    } cases[] = {
        {"KX-T2230", 300, 180, 81055, "I-frame Interval should range from 1 to 180!"},
        {"KX-Q2230", 300, 240, 81055, "I-frame Interval should range from 1 to 240!"},
        {"KX-2230", 121, 120, 81048, "I-frame Interval should range from 1 to 120 !"},
        {"KX-2230", 0, 1, 81048, "I-frame Interval should range from 1 to 120 !"},
        {"KX-2230", -5, 1, 81048, "I-frame Interval should range from 1 to 120 !"},
        {"KX-Q2230", 240, 240, 81055, "I-frame Interval should range from 1 to 240!"},
        {"KX-2230", 50, 50, 81048, "I-frame Interval should range from 1 to 120 !"},
    };
    for (const auto& c : cases) {
        const VideoStreamRules::IFrameCheck check =
            VideoStreamRules::checkIFrame(c.given, QLatin1String(c.model));
        EXPECT_EQ(check.value, c.expected) << c.model << " " << c.given;
        // corrected is expected exactly when the value moved. For example, 300 on "KX-T2230"
        // becomes 180 and is marked corrected, while 240 on "KX-Q2230" stays 240 and is not.
        EXPECT_EQ(check.corrected, c.given != c.expected) << c.model << " " << c.given;
        EXPECT_EQ(check.messageId, c.messageId) << c.model;
        EXPECT_EQ(check.message, QLatin1String(c.message)) << c.model;
    }
}

// profileName maps 100 to High and 77 to Main, and gives Base for both 66 and 0.
TEST(VideoStreamRules, ProfilesFrameRateEntryAndSizes)
{
    EXPECT_EQ(VideoStreamRules::profileName(100), QStringLiteral("High"));
    EXPECT_EQ(VideoStreamRules::profileName(77), QStringLiteral("Main"));
    EXPECT_EQ(VideoStreamRules::profileName(66), QStringLiteral("Base"));
    EXPECT_EQ(VideoStreamRules::profileName(0), QStringLiteral("Base"));
    // A rate above the maximum gives the same index as the maximum itself, so 30 against 25 yields
    // 24. Below the maximum, 15 yields 14, one less than the rate.
    EXPECT_EQ(VideoStreamRules::frameRateIndex(30, 25, 3), 24);
    EXPECT_EQ(VideoStreamRules::frameRateIndex(15, 25, 3), 14);
    // A zero maximum or a zero rate gives back the third argument, here 3.
    EXPECT_EQ(VideoStreamRules::frameRateIndex(30, 0, 3), 3);
    EXPECT_EQ(VideoStreamRules::frameRateIndex(0, 25, 3), 3);
    int width = 0;
    int height = 0;
    // The size is found as "W*H" either inside the parentheses after a label or as the whole
    // string.
    ASSERT_TRUE(VideoStreamRules::parseFrameSize(QStringLiteral("1080P(1920*1080)"), width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    ASSERT_TRUE(VideoStreamRules::parseFrameSize(QStringLiteral("640*360"), width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    // A label without "*" is refused, and so is a size with a zero side.
    EXPECT_FALSE(VideoStreamRules::parseFrameSize(QStringLiteral("1080P"), width, height));
    EXPECT_FALSE(VideoStreamRules::parseFrameSize(QStringLiteral("0*360"), width, height));
}

// The body of the JSON stream settings write, written out by hand: keys in the document's sorted
// order, "enable" only in the sub and third streams.
TEST(VideoGeneralBody, GoldenStreamList)
{
    // Read against the golden body, the positional fields are: enable, codec, width, height, frame
    // rate, bitrate, GOP, rate mode, rate quality, profile, smart-stream enable and smart-stream
    // level. The main stream's leading enable does not appear in its output.
    Zv_Ipc_VideoConfig main{1, "H.265", 3840, 2160, 25, 8192, 50, 0, 3, 100, 1, 2};
    Zv_Ipc_VideoConfig sub{0, "H.264", 640, 360, 15, 512, 30, 1, 4, 77, 0, 0};
    Zv_Ipc_VideoConfig third{1, "MJPEG", 320, 240, 10, 256, 10, 0, 80, 66, 0, 0};
    // QJsonObject holds its keys in sorted order, and Compact output adds no whitespace. That
    // makes the string comparison below exact to the byte.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("streamList"), videoGeneralStreamList({main, sub, third})}})
            .toJson(QJsonDocument::Compact);
    EXPECT_EQ(body.toStdString(),
              "{\"streamList\":{"
              "\"mainStream\":{\"bitrate\":8192,\"framerate\":25,\"height\":2160,\"profile\":100,"
              "\"profileCodec\":\"H.265\",\"profileGop\":50,\"rateMode\":0,\"rateQuality\":3,"
              "\"smartStreamEnable\":1,\"smartStreamLevel\":2,\"width\":3840},"
              "\"subStream\":{\"bitrate\":512,\"enable\":0,\"framerate\":15,\"height\":360,\"profile\":77,"
              "\"profileCodec\":\"H.264\",\"profileGop\":30,\"rateMode\":1,\"rateQuality\":4,"
              "\"smartStreamEnable\":0,\"smartStreamLevel\":0,\"width\":640},"
              "\"thirdStream\":{\"bitrate\":256,\"enable\":1,\"framerate\":10,\"height\":240,\"profile\":66,"
              "\"profileCodec\":\"MJPEG\",\"profileGop\":10,\"rateMode\":0,\"rateQuality\":80,"
              "\"smartStreamEnable\":0,\"smartStreamLevel\":0,\"width\":320}}}");
    // With only two configs given, the stream list carries no "thirdStream" member at all.
    EXPECT_FALSE(videoGeneralStreamList({main, sub}).contains(QLatin1String("thirdStream")));
}

// JSON readers disagree on a repeated or escaped member name (and Qt's loses memory over it): such a
// file is refused instead of being read one way or the other.
TEST(SettingsFile, RefusesAmbiguousMemberNames)
{
    // A repeated name is refused at the top level and inside a nested object. The same name in
    // separate array elements is accepted. An escaped name, a top level that is not an object, and
    // text that is not JSON are all refused.
    const struct
    {
        const char* text;
        bool taken;
    } cases[] = {
        {R"({"video":{"streams":[{"gop":50}]}})", true},
        {R"({"video":{},"video":{}})", false},
        {R"({"osd":{"text":"a","text":"b"}})", false},
        {R"({"vid\u0065o":{}})", false},
        {R"({"a":[{"x":1},{"x":2}]})", true},
        {R"([1,2])", false},
        {"not json", false},
    };
    // A fresh pages object per case keeps one case's output from leaking into the next.
    for (const auto& c : cases) {
        QJsonObject pages;
        EXPECT_EQ(IpcSettingsPages::parse(QByteArray(c.text), pages), c.taken) << c.text;
    }
}

// Every member of this object is expected to raise a problem: an exponent far past int range, an
// unknown codec and a fractional width among them. A refused value leaves its optional empty
// instead of being clamped or rounded.
TEST(VideoStreamChange, RefusesValuesThatDoNotFit)
{
    QStringList problems;
    // The leading 0 is the stream index of the change, the same field mainTo4k sets as stream.
    const VideoStreamChange change = VideoStreamChange::fromJson(
        0,
        QJsonDocument::fromJson(
            R"({"gop": 1e300, "codec": "VP9", "width": 1.5, "height": 720, "enabled": 1})")
            .object(),
        problems);
    // When the count is wrong, the collected problems are printed one per line.
    EXPECT_EQ(problems.size(), 5) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(change.gop.has_value());
    EXPECT_FALSE(change.codec.has_value());
    EXPECT_FALSE(change.width.has_value());
}

// A camera in memory: what the backend plays at one address.
struct FakeCamera
{
    QString model = QStringLiteral("KX-2230");
    QString interfaceVersion = QStringLiteral("2.4.02");
    // capabilities reports this value as the camera's stream count.
    int streams = 3;
    bool eventStream = true;
    // Makes videoStream and settings refuse every read.
    bool failRead = false;
    // Makes setVideoStream and setSettings refuse every write without counting it.
    bool failWrite = false;
    // The wait ends only when the fleet's release flag is set, and the login then fails as
    // unreachable.
    bool blockLogin = false; // waits in the login until released
    // The stored streams, keyed by stream index; a read of an index missing here is refused.
    QMap<int, CameraVideoStream> video;
    bool fisheye = false;
    bool audio = true;
    // Counts accepted writes of both kinds, video streams and settings groups.
    int writes = 0;
};

// One mutex guards every camera and the release flag. It is shared by the backend's login and by
// every session's calls.
struct FakeFleet
{
    std::mutex mutex;
    std::condition_variable released;
    // Set once by the test under the mutex, then announced through released.
    bool release = false;
    QMap<QString, FakeCamera> cameras;
};

// Each call locks the fleet's mutex and then works on the camera stored under this session's
// address.
class FakeSession final : public StubCameraSession
{
public:
    FakeSession(FakeFleet& fleet, QString address) : m_fleet(fleet), m_address(std::move(address)) {}
    // Only the model and the interface version are filled in, which are the two values the gates
    // and the I-frame check use.
    CameraSystemInfo systemInfo() const override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        CameraSystemInfo info;
        info.model = camera().model;
        info.interfaceVersion = camera().interfaceVersion;
        return info;
    }
    // A missing stream index is refused like a failed read, which is how a camera lacking its
    // third stream fails the read pass.
    int videoStream(int stream, CameraVideoStream& out) override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        if (camera().failRead || !camera().video.contains(stream))
            return kCameraRefused;
        out = camera().video.value(stream);
        return kCameraOk;
    }
    // The whole stream record replaces the one stored under its index, so any field the writer
    // leaves unchanged stays as the camera had it.
    int setVideoStream(const CameraVideoStream& stream) override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        if (camera().failWrite)
            return kCameraRefused;
        camera().video[stream.stream] = stream;
        ++camera().writes;
        return kCameraOk;
    }
    // This call never fails, even on a camera with failRead set.
    int capabilities(QJsonObject& out) override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        out = QJsonObject{{QStringLiteral("streams"), camera().streams},
                          {QStringLiteral("eventStream"), camera().eventStream},
                          {QStringLiteral("fisheye"), camera().fisheye}};
        return kCameraOk;
    }
    // Every group reads as one value; audio also says whether the camera has it.
    int settings(CameraSettingsGroup group, int, QJsonObject& out) override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        // With failRead set, every group is refused.
        if (camera().failRead)
            return kCameraRefused;
        out = QJsonObject{{QStringLiteral("value"), 1}};
        // Only the audio group carries "present": 1 normally and 0 on a camera built without
        // audio.
        if (group == CameraSettingsGroup::Audio)
            out.insert(QStringLiteral("present"), camera().audio ? 1 : 0);
        return kCameraOk;
    }
    // The group and body are ignored; only the refusal and the write count are modelled.
    int setSettings(CameraSettingsGroup, int, const QJsonObject&) override
    {
        std::lock_guard<std::mutex> lock(m_fleet.mutex);
        if (camera().failWrite)
            return kCameraRefused;
        ++camera().writes;
        return kCameraOk;
    }

private:
    // QMap::operator[] inserts a default FakeCamera for an unknown address. Callers hold the fleet
    // mutex while they use the reference.
    FakeCamera& camera() const { return m_fleet.cameras[m_address]; }
    FakeFleet& m_fleet;
    QString m_address;
};

// Addresses "unreachable", "forbidden" and "wrong" fail the login; other addresses are cameras of the
// fleet.
class FakeBackend final : public CameraBackend
{
public:
    explicit FakeBackend(FakeFleet& fleet) : m_fleet(fleet) {}
    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        // A unique_lock is needed because the condition variable's wait unlocks and relocks it.
        std::unique_lock<std::mutex> lock(m_fleet.mutex);
        // value() returns a default camera for an unknown address without inserting one, so the
        // three failing addresses never block.
        if (m_fleet.cameras.value(endpoint.address).blockLogin) {
            // The wait releases the mutex while blocked, so other logins and sessions keep running
            // while this one is held.
            m_fleet.released.wait(lock, [this] { return m_fleet.release; });
            // After release, the held login fails as unreachable, which leads to the "Can not
            // access device" line.
            error = CameraLoginError::Unreachable;
            return nullptr;
        }
        // Any address other than the three named ones logs in, including addresses with no camera
        // in the fleet.
        error = endpoint.address == QLatin1String("unreachable") ? CameraLoginError::Unreachable
                : endpoint.address == QLatin1String("forbidden") ? CameraLoginError::NoPermission
                : endpoint.address == QLatin1String("wrong")     ? CameraLoginError::BadCredentials
                                                                 : CameraLoginError::None;
        // A session is made only on a successful login; every failure returns null with the error
        // set.
        return error == CameraLoginError::None ? std::make_shared<FakeSession>(m_fleet, endpoint.address)
                                               : nullptr;
    }

private:
    FakeFleet& m_fleet;
};

// The counters are atomic and count calls through each interface's set function. SetUp resets both
// before each test.
std::atomic_int g_newSets{0};
std::atomic_int g_oldSets{0};

// Counts the call and then forwards it unchanged, so the camera still sees the real write.
int countNewSet(int handle, int stream, const Zv_Ipc_VideoConfig* config)
{
    ++g_newSets;
    return Zv_Ipc_SetVideoConfig(handle, stream, config);
}

int countOldSet(int handle, int stream, const Zv_Ipc_VideoConfig* config)
{
    ++g_oldSets;
    return Zv_Ipc_SetVideoConfig_ForOldVer(handle, stream, config);
}

// The get and set of the new interface come first, then those of the old one. Only the two sets
// are counted.
const IpcVideoWrite::Calls kCountingCalls{&Zv_Ipc_GetVideoConfig, &countNewSet,
                                          &Zv_Ipc_GetVideoConfig_ForOldVer, &countOldSet};

// Every stream uses H.264 at 25 fps, GOP 50, profile 77 and quality 3. The later tests check that
// profile and quality survive a write.
CameraVideoStream stream(int index, int width, int height, int bitrate)
{
    CameraVideoStream s;
    s.stream = index;
    s.codec = QStringLiteral("H.264");
    s.width = width;
    s.height = height;
    s.frameRate = 25;
    s.bitrate = bitrate;
    s.gop = 50;
    s.profile = 77;
    s.quality = 3;
    return s;
}

// The three streams are 1920*1080 at 4096, 640*360 at 512 and 320*240 at 256. Every other field
// keeps FakeCamera's default.
FakeCamera camera(const QString& model, const QString& interfaceVersion)
{
    FakeCamera c;
    c.model = model;
    c.interfaceVersion = interfaceVersion;
    c.video = {
        {0, stream(0, 1920, 1080, 4096)}, {1, stream(1, 640, 360, 512)}, {2, stream(2, 320, 240, 256)}};
    return c;
}

class VideoWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The SDK is set up over this fixture's own fleet, so each test starts with an empty set
        // of cameras.
        ZvIpcSdkSetup::init(std::make_unique<FakeBackend>(fleet), ZvIpcSdkSetup::kDefaultSessionCapacity);
        g_newSets = 0;
        g_oldSets = 0;
    }
    void TearDown() override { Zv_Sdk_Destroy(); }

    // The MAC and address given here open every result line in brackets, as in
    // "[02:18:01:00:00:01] [old] ...". Writes go through the counting calls.
    IpcCameraJobResult write(const QString& address, const QVector<VideoStreamChange>& changes)
    {
        return IpcVideoWrite::run({QStringLiteral("02:18:01:00:00:01"), address, 80}, QStringLiteral("admin"),
                                  QStringLiteral("pw"), changes, kCountingCalls);
    }

    FakeFleet fleet;
};

// A GOP of 300 lies beyond every model's range, so it is always held back. No bitrate is given, so
// the writer derives one, which is 8192 for H.265 at 3840*2160.
VideoStreamChange mainTo4k()
{
    VideoStreamChange change;
    change.stream = 0;
    change.codec = QStringLiteral("H.265");
    change.width = 3840;
    change.height = 2160;
    change.gop = 300;
    return change;
}

TEST_F(VideoWriteTest, EachInterfaceGetsItsOwnCallAndMessage)
{
    // Version "2.3.09" is below every gate, so its write must go through the old interface's set.
    fleet.cameras.insert(QStringLiteral("old"), camera(QStringLiteral("KX-2230"), QStringLiteral("2.3.09")));
    fleet.cameras.insert(QStringLiteral("new"),
                         camera(QStringLiteral("KX-T2230"), QStringLiteral("2.10.01")));
    // "2.4.03" clears all three gates but reports no event stream in its capabilities.
    FakeCamera noEvent = camera(QStringLiteral("KX-Q2230"), QStringLiteral("2.4.03"));
    noEvent.eventStream = false;
    fleet.cameras.insert(QStringLiteral("noevent"), noEvent);

    IpcCameraJobResult result = write(QStringLiteral("old"), {mainTo4k()});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.line, QStringLiteral("[02:18:01:00:00:01] [old] Set video parameters successfully."));
    EXPECT_EQ(g_oldSets, 1);
    EXPECT_EQ(g_newSets, 0);

    result = write(QStringLiteral("new"), {mainTo4k()});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.messageId, 81051);
    EXPECT_EQ(g_oldSets, 1);
    EXPECT_EQ(g_newSets, 1);

    // The stream is written through the new interface before the event-stream refusal is reported.
    // That raises the new count to 2, and the loop below still finds this camera's main stream
    // changed.
    result = write(QStringLiteral("noevent"), {mainTo4k()});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line,
              QStringLiteral("[02:18:01:00:00:01] [noevent] Failed to configure Record Stream Type "
                             "of Event. This function is unavailable for current version."));
    EXPECT_EQ(g_newSets, 2);

    // H.265 at 3840*2160 brings 8192; the I-frame interval is held to each model's range.
    const struct
    {
        const char* address;
        int gop;
    } held[] = {{"old", 120}, {"new", 180}, {"noevent", 240}};
    // The same 300 is held to 120, 180 and 240 by each camera's model.
    for (const auto& h : held) {
        const CameraVideoStream main = fleet.cameras[QLatin1String(h.address)].video.value(0);
        EXPECT_EQ(main.codec, QStringLiteral("H.265")) << h.address;
        EXPECT_EQ(main.width, 3840);
        // 8192 comes from the default-bitrate table, since the change set no bitrate.
        EXPECT_EQ(main.bitrate, 8192);
        EXPECT_EQ(main.gop, h.gop) << h.address;
        EXPECT_EQ(main.quality, 3) << "a value the page left alone stays";
        EXPECT_EQ(main.profile, 77);
    }
}

TEST_F(VideoWriteTest, LoginAndWriteFailuresNameTheCamera)
{
    FakeCamera failingRead = camera(QStringLiteral("KX-2230"), QStringLiteral("2.4.02"));
    failingRead.failRead = true;
    // Copied from the failing-read camera and then flipped, so the two differ only in which
    // direction fails.
    FakeCamera failingWrite = failingRead;
    failingWrite.failRead = false;
    failingWrite.failWrite = true;
    fleet.cameras.insert(QStringLiteral("badread"), failingRead);
    fleet.cameras.insert(QStringLiteral("badwrite"), failingWrite);
    const struct
    {
        const char* address;
        int messageId;
        const char* message;
    } cases[] = {
        {"unreachable", 81045, "Set video parameters failed.  Can not access device."},
        {"forbidden", 63030, "Fail to login, no permission."},
        {"wrong", 81040, "Fail to set video parameters. Username or password is incorrect."},
        {"badread", 81052, "Fail to set video parameters."},
        {"badwrite", 81052, "Fail to set video parameters."},
    };
    // Login failures and both camera failures each carry their own id and line, all opened by the
    // camera's MAC and address.
    for (const auto& c : cases) {
        const IpcCameraJobResult result = write(QLatin1String(c.address), {mainTo4k()});
        EXPECT_FALSE(result.ok) << c.address;
        EXPECT_EQ(result.messageId, c.messageId) << c.address;
        EXPECT_EQ(result.line, QStringLiteral("[02:18:01:00:00:01] [%1] %2").arg(c.address, c.message));
    }
    // Only badwrite reaches the counting set: countNewSet counts before the camera refuses. Failed
    // logins and badread's failed read never call a set.
    EXPECT_EQ(g_newSets, 1) << "a failed read writes nothing";
    // The camera that refused the read keeps its original 1920-wide main stream.
    EXPECT_EQ(fleet.cameras[QStringLiteral("badread")].video.value(0).width, 1920);
}

// Each page written alone reports with its own messages: login failures, success, a failed write,
// and the refusals of a camera that lacks the page's function.
TEST_F(VideoWriteTest, EachPageReportsWithItsOwnMessages)
{
    // Each variant is copied from a plain camera and changes one thing. Refusing starts from the
    // fisheye camera, so it passes the fisheye check and fails only at the write.
    FakeCamera plain = camera(QStringLiteral("KX-2230"), QStringLiteral("2.4.02"));
    FakeCamera fisheye = plain;
    fisheye.fisheye = true;
    FakeCamera mute = plain;
    mute.audio = false;
    FakeCamera refusing = fisheye;
    refusing.failWrite = true;
    fleet.cameras.insert(QStringLiteral("ok"), plain);
    fleet.cameras.insert(QStringLiteral("fish"), fisheye);
    fleet.cameras.insert(QStringLiteral("mute"), mute);
    fleet.cameras.insert(QStringLiteral("refusing"), refusing);
    const struct
    {
        const char* page;
        const char* member;
        const char* address;
        bool ok;
        int messageId;
        const char* message;
    } cases[] = {
        {"audio", "audio", "fish", true, 991052, "Set audio successfully."},
        {"audio", "audio", "wrong", false, 65004, "Fail to set audio. Username or password is incorrect."},
        {"audio", "audio", "unreachable", false, 65005, "Fail to set audio. Can not access to the device."},
        {"audio", "audio", "mute", false, 65006, "Fail to set audio. No audio function on the device."},
        {"audio", "audio", "refusing", false, 991053, "Fail to set audio."},
        {"osd", "osd", "ok", true, 81046, "Set OSD successfully."},
        {"osd", "osd", "refusing", false, 81047, "Fail to set OSD."},
        {"osd", "osd", "forbidden", false, 63030, "Fail to login, no permission."},
        {"fisheye", "fisheyeVideo", "fish", true, 62005, "Set Fisheye Video successfully."},
        {"fisheye", "fisheyeVideo", "refusing", false, 62006, "Fail to set Fisheye Video."},
        {"fisheye", "fisheyeVideo", "wrong", false, 62008,
         "Fail to set Fisheye Video. Username or password is incorrect."},
        {"fisheye", "fisheyeVideo", "ok", false, 62011,
         "The selected camera are not supported to do this operation!"},
        {"network", "ports", "ok", true, 991062, "Set DHCP successfully."},
        {"network", "ports", "refusing", false, 991063, "Fail to set network parameters."},
        {"system", "deviceName", "ok", true, 991056, "Set system parameters successfully."},
        {"system", "deviceName", "wrong", false, 991055,
         "Fail to set system parameters. Username or password is incorrect."},
    };
    for (const auto& c : cases) {
        // Each case writes one page holding one member whose body is {"value": 2}.
        const QJsonObject pages{
            {QLatin1String(c.page),
             QJsonObject{{QLatin1String(c.member), QJsonObject{{QStringLiteral("value"), 2}}}}}};
        const IpcCameraJobResult result =
            IpcSettingsPages::write({QStringLiteral("02:18:01:00:00:01"), QLatin1String(c.address), 80},
                                    QStringLiteral("admin"), QStringLiteral("pw"), pages);
        EXPECT_EQ(result.ok, c.ok) << c.page << ' ' << c.address;
        EXPECT_EQ(result.line, QStringLiteral("[02:18:01:00:00:01] [%1] %2").arg(c.address, c.message))
            << c.page;
    }
    // On "ok" the fisheye page is refused as unsupported before any write, so only OSD, network
    // and system count. The muted camera's audio page is refused on its "present": 0 before any
    // write.
    EXPECT_EQ(fleet.cameras[QStringLiteral("ok")].writes, 3) << "OSD, network and system only";
    EXPECT_EQ(fleet.cameras[QStringLiteral("mute")].writes, 0);
}

// A read of every stream comes first: when the third read fails, the main stream is not written either.
TEST_F(VideoWriteTest, AFailedReadOfAnyStreamWritesNone)
{
    // Stream 2 is removed, so its read is refused while streams 0 and 1 still read.
    FakeCamera partial = camera(QStringLiteral("KX-2230"), QStringLiteral("2.4.02"));
    partial.video.remove(2);
    fleet.cameras.insert(QStringLiteral("partial"), partial);
    VideoStreamChange third;
    third.stream = 2;
    third.enabled = false;
    // The change to stream 0 alone would have succeeded, but the failed read of stream 2 stops
    // every write.
    EXPECT_EQ(write(QStringLiteral("partial"), {mainTo4k(), third}).messageId, 81052);
    EXPECT_EQ(fleet.cameras[QStringLiteral("partial")].writes, 0);

    // A camera with two streams is given no third stream at all.
    FakeCamera twoStreams = partial;
    // Still missing stream 2, but its capabilities now report two streams. The third change is
    // therefore skipped, stream 2 is never read, and only the main stream is written.
    twoStreams.streams = 2;
    fleet.cameras.insert(QStringLiteral("two"), twoStreams);
    EXPECT_TRUE(write(QStringLiteral("two"), {mainTo4k(), third}).ok);
    EXPECT_EQ(fleet.cameras[QStringLiteral("two")].writes, 1);
}

// Forty cameras with a silent one among them: the others finish while the silent one still waits, the
// event loop keeps running, and the silent one ends the batch when it gives up.
TEST_F(VideoWriteTest, ASilentCameraHoldsOnlyItsOwnWorker)
{
    QVector<IpcCameraTarget> targets;
    // Forty cameras share one model and version; only cam7 blocks in its login.
    for (int i = 0; i < 40; ++i) {
        const QString address = QStringLiteral("cam%1").arg(i);
        FakeCamera c = camera(QStringLiteral("KX-2230"), QStringLiteral("2.4.02"));
        c.blockLogin = i == 7;
        fleet.cameras.insert(address, c);
        // The index fills the last MAC byte, padded to two digits, so cam7 becomes
        // "02:18:01:00:00:07".
        targets.append({QStringLiteral("02:18:01:00:00:%1").arg(i, 2, 10, QLatin1Char('0')), address, 80});
    }
    IpcSettingsBatch batch(nullptr, 4);
    QVector<int> rows;
    QStringList lines;
    int succeeded = -1;
    int failed = -1;
    // Rows are appended in the order cameras finish, so the last row shows which camera ended the
    // batch.
    QObject::connect(&batch, &IpcSettingsBatch::cameraFinished, [&](int row, const IpcCameraJobResult& r) {
        rows.append(row);
        lines.append(r.line);
    });
    // Both counts stay at -1 until finished is emitted.
    QObject::connect(&batch, &IpcSettingsBatch::finished, [&](int ok, int bad) {
        succeeded = ok;
        failed = bad;
    });
    // A 1 ms timer counts ticks only while the event loop runs. A positive count shows the batch
    // did not block the loop.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    const QVector<VideoStreamChange> changes{mainTo4k()};
    // The job captures the changes by value and uses the default calls, so the counters are not
    // involved here.
    ASSERT_TRUE(batch.start(targets, [changes](const IpcCameraTarget& target) {
        return IpcVideoWrite::run(target, QStringLiteral("admin"), QStringLiteral("pw"), changes);
    }));
    // A second start while the batch is running is refused.
    EXPECT_FALSE(batch.start(targets, [](const IpcCameraTarget&) { return IpcCameraJobResult{}; }));

    QElapsedTimer guard;
    guard.start();
    // The 60-second guard ends the wait if fewer than 39 cameras ever finish.
    while (rows.size() < 39 && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(rows.size(), 39);
    // cam7 has not finished, and finished has not been emitted while it waits.
    EXPECT_FALSE(rows.contains(7));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(succeeded, -1);
    for (int i = 0; i < 40; ++i) {
        if (i != 7)
            EXPECT_EQ(fleet.cameras[QStringLiteral("cam%1").arg(i)].video.value(0).width, 3840) << i;
    }
    {
        // The flag is set under the mutex so the waiting predicate sees it. The notify then wakes
        // cam7's login, which fails as unreachable.
        std::lock_guard<std::mutex> lock(fleet.mutex);
        fleet.release = true;
    }
    fleet.released.notify_all();
    while (succeeded < 0 && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(succeeded, 39);
    EXPECT_EQ(failed, 1);
    // The held camera finishes last, with the unreachable line under its own MAC and address.
    EXPECT_EQ(rows.last(), 7);
    EXPECT_EQ(lines.last(),
              QStringLiteral("[02:18:01:00:00:07] [cam7] Set video parameters failed.  Can not access "
                             "device."));
}

} // namespace
