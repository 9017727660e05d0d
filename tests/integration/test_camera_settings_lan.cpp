// Camera settings written to many simulated cameras at once, from the library and from the command
// line; the simulator's state shows what each camera holds afterwards.
#include "SimLanChild.h"
#include "ipc/settings/IpcSettingsBatch.h"
#include "ipc/settings/IpcVideoWrite.h"
#include "sdk/ZvIpcSdk.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// Writes video, OSD and fisheye settings to a fleet of simulated cameras, either through
// IpcSettingsBatch running IpcVideoWrite for each camera or through the kestrix-cli stream and
// settings commands. Afterwards each camera's httpSettings and httpReceived are read from
// SimLanChild::devices() to see what it holds and which actions it was sent. The helpers at the
// top pick a camera's held settings or one of its video streams, or test whether any recorded
// request had a given action. As in the other LAN tests, the body runs only inside the simulated
// LAN, and the outer run just describes the cameras, here with a 240000 ms limit.
constexpr int kChildTimeoutMs = 240000;
const QString kPassword = QStringLiteral("Admin12345");

QJsonObject camera(int index, const QString& interfaceVersion, const QJsonObject& http = {},
                   const QString& model = QStringLiteral("KX-IPC-2230"))
{
    QJsonObject device = SimLanChild::camera(index, true, kPassword);
    device.insert(QStringLiteral("interfaceVersion"), interfaceVersion);
    device.insert(QStringLiteral("model"), model);
    device.insert(QStringLiteral("http"), http);
    return device;
}

// A missing camera or key gives an empty object, so checks on it fail instead of crashing.
QJsonObject held(const QHash<QString, QJsonObject>& devices, int index)
{
    return devices.value(SimLanChild::cameraMac(index)).value(QLatin1String("httpSettings")).toObject();
}

// stream is a position in the held video array; a position past its end gives an empty object, as
// stream 2 would for a camera holding two streams.
QJsonObject stream(const QHash<QString, QJsonObject>& devices, int index, int stream)
{
    return held(devices, index).value(QLatin1String("video")).toArray().at(stream).toObject();
}

// True if any request camera index recorded carried this action.
bool received(const QHash<QString, QJsonObject>& devices, int index, const char* action)
{
    const QJsonArray requests =
        devices.value(SimLanChild::cameraMac(index)).value(QLatin1String("httpReceived")).toArray();
    return std::any_of(requests.begin(), requests.end(), [action](const QJsonValue& request) {
        return request.toObject().value(QLatin1String("action")).toString() == QLatin1String(action);
    });
}

// Every run gets the first simulated adapter, --wait 3, and the password on standard input.
TestSupport::ProgramRun cli(const QStringList& args)
{
    return TestSupport::runProgram(QStringLiteral("kestrix-cli"),
                                   args + QStringList{QStringLiteral("--adapter"),
                                                      SimLanChild::adapters().value(0),
                                                      QStringLiteral("--wait"), QStringLiteral("3")},
                                   kPassword.toUtf8() + "\n");
}

} // namespace

// One batch over cameras of every kind: each gets its own line, the failing ones are named, and a
// camera whose read fails is left exactly as it was.
TEST(CameraSettingsOnLan, VideoPageToEveryKindOfCamera)
{
    // Case i becomes camera i; messageId is the result code the batch must report, written says
    // whether the main stream must hold the new values, and gop is its expected gop when written.
    const struct
    {
        const char* interfaceVersion;
        const char* knob;
        QJsonValue value;
        const char* model;
        int messageId;
        bool written;
        int gop;
    } cases[] = {
        {"2.3.00", "", {}, "KX-IPC-2230", 81051, true, 120},
        {"2.4.02", "", {}, "KX-IPC-2230", 81051, true, 120},
        {"2.4.02", "noEventStream", true, "KX-IPC-2230", 60058, true, 120},
        {"2.4.02", "failRead", true, "KX-IPC-2230", 81052, false, 0},
        {"2.4.02", "failWrite", true, "KX-IPC-2230", 81052, false, 0},
        {"2.4.02", "silent", true, "KX-IPC-2230", 81045, false, 0},
        {"2.4.02", "status401", true, "KX-IPC-2230", 81040, false, 0},
        {"2.10.01", "streams", 2, "KX-T2230", 81051, true, 180},
        {"2.4.02", "", {}, "KX-Q2230", 81051, true, 240},
    };
    // Counted from the table, so adding a case adds a camera.
    constexpr int kCount = int(sizeof(cases) / sizeof(cases[0]));
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < kCount; ++i) {
            const QJsonObject http =
                *cases[i].knob ? QJsonObject{{QLatin1String(cases[i].knob), cases[i].value}} : QJsonObject{};
            cameras.append(
                camera(i, QLatin1String(cases[i].interfaceVersion), http, QLatin1String(cases[i].model)));
        }
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    QVector<IpcCameraTarget> targets;
    for (int i = 0; i < kCount; ++i)
        targets.append({SimLanChild::cameraMac(i), QStringLiteral("198.18.0.%1").arg(100 + i), 80});
    // The page changes only the main stream and disables the third; the second stream is
    // untouched, so its bitrate 512 and enabled state must stay.
    VideoStreamChange main;
    main.stream = 0;
    main.codec = QStringLiteral("H.265");
    main.width = 3840;
    main.height = 2160;
    main.gop = 300;
    VideoStreamChange third;
    third.stream = 2;
    third.enabled = false;

    Zv_Sdk_Init();
    IpcSettingsBatch batch;
    QVector<IpcCameraJobResult> results(kCount);
    bool finished = false;
    QObject::connect(&batch, &IpcSettingsBatch::cameraFinished,
                     [&](int row, const IpcCameraJobResult& result) { results[row] = result; });
    QObject::connect(&batch, &IpcSettingsBatch::finished, [&](int, int) { finished = true; });
    // The job copies both stream changes and logs in as admin with kPassword for each target it is
    // given.
    ASSERT_TRUE(batch.start(targets, [main, third](const IpcCameraTarget& target) {
        return IpcVideoWrite::run(target, QStringLiteral("admin"), kPassword, {main, third});
    }));
    // Waits up to 120000 ms for the finished signal before the SDK is torn down.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return finished; }, 120000));
    Zv_Sdk_Destroy();

    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < kCount; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(results[i].messageId, c.messageId) << i << " " << results[i].line.toStdString();
        EXPECT_TRUE(results[i].line.startsWith(
            QStringLiteral("[%1] [198.18.0.%2] ").arg(SimLanChild::cameraMac(i)).arg(100 + i)))
            << results[i].line.toStdString();
        // Written cameras must hold bitrate 8192 though the change sets none, and a gop of 120,
        // 180 or 240 by case rather than the 300 asked; unwritten ones keep H.264, 1920 and 4096.
        const QJsonObject mainHeld = stream(devices, i, 0);
        if (c.written) {
            EXPECT_EQ(mainHeld.value(QLatin1String("codec")).toString(), QStringLiteral("H.265")) << i;
            EXPECT_EQ(mainHeld.value(QLatin1String("width")).toInt(), 3840) << i;
            EXPECT_EQ(mainHeld.value(QLatin1String("bitrate")).toInt(), 8192) << i;
            EXPECT_EQ(mainHeld.value(QLatin1String("gop")).toInt(), c.gop) << i;
        } else {
            EXPECT_EQ(mainHeld.value(QLatin1String("codec")).toString(), QStringLiteral("H.264")) << i;
            EXPECT_EQ(mainHeld.value(QLatin1String("width")).toInt(), 1920) << i;
            EXPECT_EQ(mainHeld.value(QLatin1String("bitrate")).toInt(), 4096) << i;
        }
        // What the page did not touch stays as the camera had it.
        EXPECT_EQ(mainHeld.value(QLatin1String("profile")).toInt(), 100) << i;
        EXPECT_EQ(stream(devices, i, 1).value(QLatin1String("bitrate")).toInt(), 512) << i;
        EXPECT_EQ(stream(devices, i, 1).value(QLatin1String("enabled")).toBool(), true) << i;
    }
    // Camera 3 carries failRead.
    EXPECT_FALSE(received(devices, 3, "set.video.stream")) << "a failed read is followed by no write";
    // Camera 1 has version 2.4.02 and no knob, and must hold the third stream disabled.
    EXPECT_EQ(stream(devices, 1, 2).value(QLatin1String("enabled")).toBool(), false);
    // Camera 7 was given two streams, and disabling stream 2 must not add a third.
    EXPECT_EQ(held(devices, 7).value(QLatin1String("video")).toArray().size(), 2);
}

// One camera's streams set from the command line, its pages read out, and the pages written to every
// camera: all of them end up holding the same settings.
TEST(CameraSettingsOnLan, CopiesOneCamerasPagesToTheSite)
{
    constexpr int kCount = 4;
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < kCount; ++i)
            cameras.append(camera(i, QStringLiteral("2.4.03")));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    const QString first = SimLanChild::cameraMac(0);
    // Changes only camera 0's sub stream; the requested gop of 0 must be held as 1, and 1280×720
    // must get bitrate 1024.
    TestSupport::ProgramRun run =
        cli({QStringLiteral("stream"), QStringLiteral("set"), QStringLiteral("--mac"), first,
             QStringLiteral("--stream"), QStringLiteral("sub"), QStringLiteral("--size"),
             QStringLiteral("1280*720"), QStringLiteral("--codec"), QStringLiteral("H.265"),
             QStringLiteral("--gop"), QStringLiteral("0"), QStringLiteral("--fps"), QStringLiteral("15")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Set video parameters successfully.")) << run.out.toStdString();
    QHash<QString, QJsonObject> devices = SimLanChild::devices();
    const QJsonObject sub = stream(devices, 0, 1);
    EXPECT_EQ(sub.value(QLatin1String("width")).toInt(), 1280);
    EXPECT_EQ(sub.value(QLatin1String("bitrate")).toInt(), 1024);
    EXPECT_EQ(sub.value(QLatin1String("gop")).toInt(), 1);
    EXPECT_EQ(sub.value(QLatin1String("frameRate")).toInt(), 15);

    // The pages read here are edited and written back as one file, so every camera must end up
    // with camera 0's streams plus the new OSD group.
    run = cli({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("--mac"), first,
               QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QJsonObject pages = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(pages.value(QLatin1String("video")).toObject().value(QLatin1String("streams")).toArray().size(),
              3);
    ASSERT_TRUE(pages.value(QLatin1String("network")).toObject().contains(QLatin1String("ports")));
    // A site-wide change besides the streams.
    QJsonObject osd = pages.value(QLatin1String("osd")).toObject();
    osd.insert(QStringLiteral("osd"), QJsonObject{{QStringLiteral("text"), QStringLiteral("Gate")},
                                                  {QStringLiteral("textEnabled"), 1}});
    pages.insert(QStringLiteral("osd"), osd);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.json"));
    ASSERT_TRUE(TestSupport::writeFile(file, QJsonDocument(pages).toJson()));

    run = cli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("--all"),
               QStringLiteral("--from"), file});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // One success line per camera, four in all.
    EXPECT_EQ(run.out.count("Settings written."), kCount) << run.out.toStdString();
    devices = SimLanChild::devices();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(held(devices, i).value(QLatin1String("video")),
                  held(devices, 0).value(QLatin1String("video")))
            << i;
        EXPECT_EQ(held(devices, i).value(QLatin1String("groups")),
                  held(devices, 0).value(QLatin1String("groups")))
            << i;
        // The edited OSD page is held under the "osd/0" group.
        EXPECT_EQ(held(devices, i).value(QLatin1String("groups")).toObject().value(QLatin1String("osd/0")),
                  QJsonValue(QJsonObject{{QStringLiteral("text"), QStringLiteral("Gate")},
                                         {QStringLiteral("textEnabled"), 1}}))
            << i;
    }
    // Camera 3's sub stream now has the 1024 bitrate first set on camera 0.
    EXPECT_EQ(stream(devices, 3, 1).value(QLatin1String("bitrate")).toInt(), 1024);

    // A file that does not fit is refused before any camera is asked.
    ASSERT_TRUE(TestSupport::writeFile(file, R"({"video": {"streams": [{"codec": "VP9"}]}})"));
    run = cli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("--all"),
               QStringLiteral("--from"), file});
    // VP9 is not an accepted codec, so the run ends with exit 1 and names the allowed values on
    // standard error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("codec must be one of")) << run.err.toStdString();
}

// A fisheye camera's modes and OSD travel over its CGI interface, read and written with the page.
TEST(CameraSettingsOnLan, FisheyeModesAndOsdGoOverHttp)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0, QStringLiteral("2.4.03"),
                                                          QJsonObject{{QStringLiteral("fisheye"), true}}),
                                                   camera(1, QStringLiteral("2.4.03"))}),
                               kChildTimeoutMs);
        return;
    }
    const QString fisheye = SimLanChild::cameraMac(0);
    TestSupport::ProgramRun run = cli({QStringLiteral("settings"), QStringLiteral("get"),
                                       QStringLiteral("--mac"), fisheye, QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QJsonObject read =
        QJsonDocument::fromJson(run.out).object().value(QLatin1String("fisheye")).toObject();
    // All three modes start at 0 on the simulated fisheye camera.
    EXPECT_EQ(read.value(QLatin1String("modes")).toObject(), (QJsonObject{{QStringLiteral("correction"), 0},
                                                                          {QStringLiteral("display"), 0},
                                                                          {QStringLiteral("mount"), 0}}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fisheye.json"));
    // Only mount is given among the modes, and the OSD text carries '&' but no '='.
    ASSERT_TRUE(TestSupport::writeFile(
        file,
        R"({"fisheye": {"modes": {"mount": 2}, "osd": {"imaging_settings_osd_text_string": "Gate & Yard"}}})"));
    run = cli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("--all"),
               QStringLiteral("--from"), file});
    // Exit 1 because camera 1 has no fisheye knob and is reported as unsupported, while camera 0's
    // write still succeeds.
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Set Fisheye Video successfully.")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("The selected camera are not supported to do this operation!"))
        << run.out.toStdString();
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    // Mount goes out as set.fishmount and the OSD as set.fishvideo.advanced; camera 1 gets no
    // fisheye request.
    EXPECT_TRUE(received(devices, 0, "set.fishmount"));
    EXPECT_TRUE(received(devices, 0, "set.fishvideo.advanced"));
    EXPECT_FALSE(received(devices, 0, "set.fishcorrect")) << "only the modes given are written";
    EXPECT_FALSE(received(devices, 1, "set.fishmount"));

    run = cli({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("--mac"), fisheye,
               QStringLiteral("--json")});
    const QJsonObject after =
        QJsonDocument::fromJson(run.out).object().value(QLatin1String("fisheye")).toObject();
    EXPECT_EQ(after.value(QLatin1String("modes")).toObject().value(QLatin1String("mount")).toInt(), 2);
    // Unlike the CGI test's text with a second '=', this text reads back whole.
    EXPECT_EQ(
        after.value(QLatin1String("osd")).toObject().value(QLatin1String("imaging_settings_osd_text_string")),
        QStringLiteral("Gate & Yard"));
}
