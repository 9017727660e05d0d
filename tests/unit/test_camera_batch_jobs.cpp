// Batch upgrades, uploads, reboots and resets of cameras on a scripted camera backend and a manual
// clock: batch sizes, one line per camera, the pause of the reboot queue, the reset call by version.
#include "base/Clock.h"
#include "base/IniFile.h"
#include "ipc/CameraJobs.h"
#include "ipc/FirmwareChoice.h"
#include "ipc/IpcUpgradeRun.h"
#include "ipc/RebootQueue.h"
#include "ipc/UpgradeSettings.h"
#include "sdk/CameraBackend.h"
#include "sdk/ZvIpcSdk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// What the scripted cameras received, by address.
struct Fleet
{
    // Guards calls, parts and version; sessions may record from several threads, since upgrades of
    // one batch run at once, as peak measures.
    std::mutex mutex;
    QMap<QString, QStringList> calls;
    // active counts upgrades in progress, and peak keeps the highest value seen, so a test can
    // check that no more than the batch size ran together.
    std::atomic_int active{0};
    std::atomic_int peak{0};
    QMap<QString, int> parts;       // update-part count per address (default 1)
    QMap<QString, QString> version; // interface version per address

    void record(const QString& address, const QString& call)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls[address].append(call);
    }
    // Returns a copy taken under the lock, so the caller may read it while sessions keep
    // recording.
    QStringList callsOf(const QString& address)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls.value(address);
    }
};

// Behaviour by address: "refuse" refuses the image, "stall" holds the upload until cancelled,
// "noreboot" fails its reboot; everything else takes what it is sent.
class ScriptedSession final : public CameraSession
{
public:
    ScriptedSession(Fleet& fleet, QString address) : m_fleet(fleet), m_address(std::move(address)) {}
    // Addresses not set in the fleet report one update part and an empty interface version.
    CameraSystemInfo systemInfo() const override
    {
        CameraSystemInfo info;
        const std::lock_guard<std::mutex> lock(m_fleet.mutex);
        info.updatePartCount = m_fleet.parts.value(m_address, 1);
        info.interfaceVersion = m_fleet.version.value(m_address);
        return info;
    }
    int reboot() override
    {
        m_fleet.record(m_address, QStringLiteral("reboot"));
        return m_address == QLatin1String("noreboot") ? kCameraRefused : kCameraOk;
    }
    // Records the two flags as digits, e.g. "reset 10" for keeping the network but not the users.
    int reset(bool keepNetwork, bool keepUsers) override
    {
        m_fleet.record(m_address, QStringLiteral("reset %1%2").arg(int(keepNetwork)).arg(int(keepUsers)));
        return kCameraOk;
    }
    int upgrade(const QString& filePath, bool keepConfiguration,
                const std::function<void(qint64, qint64)>& progress, const std::atomic_bool* cancel) override
    {
        // After the increment, the loop raises peak to now unless a higher value is already
        // stored; on failure compare_exchange_weak reloads peak, so the loop ends once the store
        // succeeds or now is no longer greater.
        const int now = ++m_fleet.active;
        int peak = m_fleet.peak.load();
        while (now > peak && !m_fleet.peak.compare_exchange_weak(peak, now)) {
        }
        m_fleet.record(m_address,
                       QStringLiteral("upgrade %1 keep %2").arg(filePath).arg(int(keepConfiguration)));
        int result = kCameraOk;
        // The stalled camera busy-waits, yielding, until the run sets the cancel flag, then
        // reports kCameraCancelled.
        if (m_address == QLatin1String("stall")) {
            while (!cancel->load())
                std::this_thread::yield();
            result = kCameraCancelled;
        } else if (m_address == QLatin1String("refuse")) {
            result = kCameraRefused;
        } else if (progress) {
            progress(50, 100);
            progress(100, 100);
        }
        // Decremented on every path before returning, so active only counts uploads still running.
        --m_fleet.active;
        return result;
    }
    int upgradeKernel(const QString&) override { return kCameraOk; }
    int uploadConfiguration(const QString& path) override
    {
        m_fleet.record(m_address, QStringLiteral("config ") + path);
        // A distinct code, so the run can report "Incorrect password" apart from a login with
        // wrong credentials.
        if (m_address == QLatin1String("otherpassword"))
            return kZvUploadWrongPassword;
        return m_address == QLatin1String("refuse") ? kCameraRefused : kCameraOk;
    }
    int download(CameraFileKind, int, const QString&, const QString&) override { return kCameraFailed; }
    int videoStream(int, CameraVideoStream&) override { return kCameraFailed; }
    int setVideoStream(const CameraVideoStream&) override { return kCameraFailed; }
    int imaging(QJsonObject&) override { return kCameraFailed; }
    int setImaging(const QJsonObject&) override { return kCameraFailed; }
    int dhcp(bool&) override { return kCameraFailed; }
    int setDhcp(bool) override { return kCameraFailed; }
    int streamAddress(int, QString&) override { return kCameraFailed; }
    int capabilities(QJsonObject&) override { return kCameraFailed; }
    int settings(CameraSettingsGroup, int, QJsonObject&) override { return kCameraFailed; }
    int setSettings(CameraSettingsGroup, int, const QJsonObject&) override { return kCameraFailed; }
    int passwordChallenge(const QString&, QByteArray&, quint64&) override { return kCameraFailed; }
    int changePassword(const QString&, const QByteArray&, quint64) override { return kCameraFailed; }
    int changePasswordPlain(const QString&, const QString&) override { return kCameraFailed; }
    int securityQuestions(QList<CameraSecurityQuestion>&) override { return kCameraFailed; }

private:
    Fleet& m_fleet;
    QString m_address;
};

class ScriptedBackend final : public CameraBackend
{
public:
    explicit ScriptedBackend(Fleet& fleet) : m_fleet(fleet) {}
    std::shared_ptr<CameraSession> open(const CameraEndpoint& endpoint, const QString&, const QString&,
                                        CameraLoginError& error) override
    {
        // Three addresses fail the login with their own error, and open returns a session only
        // when the error is None.
        error = endpoint.address == QLatin1String("unreachable") ? CameraLoginError::Unreachable
                : endpoint.address == QLatin1String("forbidden") ? CameraLoginError::NoPermission
                : endpoint.address == QLatin1String("wrong")     ? CameraLoginError::BadCredentials
                                                                 : CameraLoginError::None;
        return error == CameraLoginError::None ? std::make_shared<ScriptedSession>(m_fleet, endpoint.address)
                                               : nullptr;
    }

private:
    Fleet& m_fleet;
};

struct Finished
{
    bool done = false;
    QString title;
    QString summary;
};

class CameraBatchJobsTest : public ::testing::Test
{
protected:
    // Every test gets a fresh SDK backed by the shared fleet, and the signal handlers collect
    // lines, batch starts and the final title and summary for the checks.
    void SetUp() override
    {
        ZvIpcSdkSetup::init(std::make_unique<ScriptedBackend>(fleet), ZvIpcSdkSetup::kDefaultSessionCapacity);
        run.setWaitTick(1);
        QObject::connect(
            &run, &IpcUpgradeRun::cameraLine, [this](int index, const QString& text, bool failure) {
                lines.append(QStringLiteral("%1 %2 %3").arg(index).arg(failure ? "FAIL" : "ok", text));
            });
        QObject::connect(&run, &IpcUpgradeRun::batchStarted,
                         [this](int first, int count) { batches.append(qMakePair(first, count)); });
        QObject::connect(&run, &IpcUpgradeRun::finished,
                         [this](const QString& title, const QString& summary) {
                             end.done = true;
                             end.title = title;
                             end.summary = summary;
                         });
    }
    // Destroys the SDK set up in SetUp, so no backend or session carries into the next test.
    void TearDown() override { Zv_Sdk_Destroy(); }

    static QVector<CameraTarget> cameras(const QStringList& addresses)
    {
        QVector<CameraTarget> list;
        for (int i = 0; i < addresses.size(); ++i) {
            CameraTarget camera;
            // The last MAC byte is the camera's index in two upper-case hex digits, so index 44
            // gives "2C".
            camera.mac = QStringLiteral("02:18:00:00:00:%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
            camera.address = addresses.at(i);
            camera.file = QStringLiteral("/fw/image.bin");
            list.append(camera);
        }
        return list;
    }

    // Processes events until the run ends or the condition holds (a guard against a hang, not a timing).
    void waitFor(const std::function<bool()>& condition)
    {
        // Gives up after 30 s of wall time, and the ASSERT below then fails the test instead of
        // hanging.
        QElapsedTimer guard;
        guard.start();
        while (!condition() && guard.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(condition());
    }

    Fleet fleet;
    ManualClock clock;
    // Members are built in declaration order, so clock must come before queue, and both before
    // run. The queue reboots through the SDK, and the reset test shows these calls reaching
    // ScriptedSession::reboot.
    RebootQueue queue{clock, [](int handle) { return Zv_Ipc_RebootSystem(handle); }};
    IpcUpgradeRun run{clock, queue};
    QStringList lines;
    QVector<QPair<int, int>> batches;
    Finished end;
};

TEST_F(CameraBatchJobsTest, UpgradesInBatchesOfTheConfiguredSize)
{
    QStringList addresses;
    for (int i = 0; i < 45; ++i)
        addresses.append(QStringLiteral("198.18.0.%1").arg(i + 20));
    IpcUpgradeRun::Request request;
    request.cameras = cameras(addresses);
    request.maxCount = 20;
    QVector<qint64> progressTotals;
    QObject::connect(&run, &IpcUpgradeRun::cameraProgress,
                     [&](int, qint64 sent, qint64 total) { progressTotals.append(sent * 1000 + total); });
    ASSERT_TRUE(run.start(request));
    waitFor([&] { return end.done; });

    EXPECT_EQ(batches, (QVector<QPair<int, int>>{{0, 20}, {20, 20}, {40, 5}}));
    EXPECT_LE(fleet.peak.load(), 20);
    EXPECT_EQ(lines.size(), 45);
    EXPECT_EQ(end.title, QStringLiteral("IPC Upgrade Finished"));
    EXPECT_EQ(end.summary, QStringLiteral("Total: 45   Success: 45  Fail: 0"));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("44 ok [02:18:00:00:00:2C] [198.18.0.64] Upgrade successfully.")));
    // Each camera reported half and all of its 100 bytes; the restore box unchecked keeps the configuration.
    EXPECT_EQ(progressTotals.count(50 * 1000 + 100), 45);
    EXPECT_EQ(progressTotals.count(100 * 1000 + 100), 45);
    // request.restore is left false here, and the session receives keepConfiguration 1.
    EXPECT_EQ(fleet.callsOf(QStringLiteral("198.18.0.20")), QStringList{"upgrade /fw/image.bin keep 1"});
}

TEST_F(CameraBatchJobsTest, EveryCameraOfAMixedFleetGetsItsOwnLine)
{
    IpcUpgradeRun::Request request;
    request.cameras = cameras({"ok", "wrong", "forbidden", "unreachable", "refuse"});
    request.restore = true;
    ASSERT_TRUE(run.start(request));
    waitFor([&] { return end.done; });
    // Cameras finish in any order, so lines are sorted before comparing; the single-digit index
    // prefix makes this sort follow camera order.
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{
                  "0 ok [02:18:00:00:00:00] [ok] Upgrade successfully.",
                  "1 FAIL [02:18:00:00:00:01] [wrong] Fail to upgrade. Username or password is incorrect.",
                  "2 FAIL [02:18:00:00:00:02] [forbidden] Fail to login, no permission.",
                  "3 FAIL [02:18:00:00:00:03] [unreachable] Fail to upgrade. Can not access to the device.",
                  "4 FAIL [02:18:00:00:00:04] [refuse] Fail to upgrade.",
              }));
    EXPECT_EQ(end.summary, QStringLiteral("Total: 5   Success: 1  Fail: 4"));
    // With restore set, the upgrade is sent with keepConfiguration 0.
    EXPECT_EQ(fleet.callsOf(QStringLiteral("ok")), QStringList{"upgrade /fw/image.bin keep 0"});
}

TEST_F(CameraBatchJobsTest, ConfigurationUploadTellsEachRefusalApart)
{
    IpcUpgradeRun::Request request;
    request.kind = IpcUpgradeRun::Kind::UploadConfig;
    // Each address takes a different failure path, and every camera gets one line whose text tells
    // the cause apart.
    request.cameras = cameras({"ok", "refuse", "otherpassword", "wrong", "unreachable"});
    ASSERT_TRUE(run.start(request));
    waitFor([&] { return end.done; });
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{
                  "0 ok [02:18:00:00:00:00] [ok] Upload successfully.",
                  "1 FAIL [02:18:00:00:00:01] [refuse] Unkown file format.",
                  "2 FAIL [02:18:00:00:00:02] [otherpassword] Incorrect password.",
                  "3 FAIL [02:18:00:00:00:03] [wrong] Fail to upload. Username or password is incorrect.",
                  "4 FAIL [02:18:00:00:00:04] [unreachable] Fail to upload. Can not access to the device.",
              }));
}

TEST_F(CameraBatchJobsTest, CancelEndsStalledAndWaitingCamerasWithOneLineEach)
{
    IpcUpgradeRun::Request request;
    request.cameras = cameras({"stall", "ok", "ok2"});
    // Batch size 2 puts "stall" and "ok" in the first batch, and "ok2" waits for the second.
    request.maxCount = 2;
    ASSERT_TRUE(run.start(request));
    waitFor([&] { return lines.size() == 1; }); // the fast camera of the first batch
    // Cancel comes after the fast camera's line. The stalled upload sees the flag, and the waiting
    // camera is never contacted, as its empty call list shows, yet it still gets a Cancelled line.
    run.cancel();
    waitFor([&] { return end.done; });
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"0 FAIL [02:18:00:00:00:00] [stall] Cancelled.",
                                  "1 ok [02:18:00:00:00:01] [ok] Upgrade successfully.",
                                  "2 FAIL [02:18:00:00:00:02] [ok2] Cancelled."}));
    EXPECT_TRUE(fleet.callsOf(QStringLiteral("ok2")).isEmpty());
    EXPECT_EQ(end.summary, QStringLiteral("Total: 3   Success: 1  Fail: 2"));
}

TEST_F(CameraBatchJobsTest, UpgradeTwiceRunsASecondPassAfterTheWaitOnlyWhereTwoPartsAreLeft)
{
    fleet.parts.insert(QStringLiteral("two"), 2);
    fleet.parts.insert(QStringLiteral("one"), 1);
    IpcUpgradeRun::Request request;
    request.kind = IpcUpgradeRun::Kind::UpgradeTwice;
    request.cameras = cameras({"one", "two"});
    // The second pass waits this long on the manual clock and runs only for cameras that still
    // report two update parts.
    request.twiceWaitMs = 135000;
    int waited = -1;
    QObject::connect(&run, &IpcUpgradeRun::waiting, [&](int ms) { waited = ms; });
    ASSERT_TRUE(run.start(request));
    waitFor([&] { return waited >= 0; });
    EXPECT_EQ(waited, 135000);
    clock.advance(134999);
    // The clock is 1 ms short of the wait, and the events pumped here show that the second pass
    // has not started.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    EXPECT_EQ(fleet.callsOf(QStringLiteral("two")).size(), 1);
    clock.advance(1);
    waitFor([&] { return end.done; });
    EXPECT_EQ(fleet.callsOf(QStringLiteral("one")).size(), 1);
    EXPECT_EQ(fleet.callsOf(QStringLiteral("two")).size(), 2);
    // The summary gives one count per pass: both cameras in the first pass, and only the two-part
    // camera in the second.
    EXPECT_EQ(end.summary,
              QStringLiteral("NO1:Total: 2   Success: 2  Fail: 0, NO2:Total: 1   Success: 1  Fail: 0"));
}

TEST_F(CameraBatchJobsTest, ARebootRightAfterAResetWaitsTwentyFiveSecondsOnTheClock)
{
    // Interface version 2.4.01 with keepIp chooses ResetKeepIp, and the session records it as
    // "reset 10".
    fleet.version.insert(QStringLiteral("cam"), QStringLiteral("2.4.01"));
    IpcUpgradeRun::Request reset;
    reset.kind = IpcUpgradeRun::Kind::Reset;
    reset.cameras = cameras({"cam"});
    reset.keepIp = true;
    ASSERT_TRUE(run.start(reset));
    waitFor([&] { return lines.size() == 1; });
    EXPECT_EQ(lines.first(), QStringLiteral("0 ok [02:18:00:00:00:00] [cam] Reset successfully."));

    // A second run sharing the same clock and queue, so its queued reboot falls under the pause
    // that the reset started.
    IpcUpgradeRun reboot(clock, queue);
    QStringList rebootLines;
    bool rebootDone = false;
    QString rebootSummary;
    QObject::connect(&reboot, &IpcUpgradeRun::cameraLine,
                     [&](int, const QString& text, bool) { rebootLines.append(text); });
    QObject::connect(&reboot, &IpcUpgradeRun::finished, [&](const QString&, const QString& summary) {
        rebootDone = true;
        rebootSummary = summary;
    });
    IpcUpgradeRun::Request request;
    request.kind = IpcUpgradeRun::Kind::Reboot;
    request.cameras = cameras({"cam", "noreboot", "wrong"});
    ASSERT_TRUE(reboot.start(request));
    waitFor([&] { return rebootLines.size() == 3; });
    EXPECT_TRUE(rebootLines.contains(QStringLiteral("[02:18:00:00:00:00] [cam] Reboot queued.")));

    // One ms short of the pause after the reset, the queue must not reboot, and the camera still
    // shows only its reset.
    clock.advance(RebootQueue::kPauseAfterResetMs - 1);
    EXPECT_FALSE(queue.drainOnce());
    EXPECT_EQ(fleet.callsOf(QStringLiteral("cam")), QStringList{"reset 10"});
    clock.advance(1);
    // drainOnce returns false while the queue is paused or empty, so this loop empties it once the
    // pause has ended.
    while (queue.drainOnce()) {
    }
    waitFor([&] { return end.done && rebootDone; });
    // The reset's own reboot, then the one asked for; the camera whose reboot fails says so.
    EXPECT_EQ(fleet.callsOf(QStringLiteral("cam")), (QStringList{"reset 10", "reboot", "reboot"}));
    EXPECT_TRUE(rebootLines.contains(QStringLiteral("[02:18:00:00:00:01] [noreboot] Fail to reboot.")));
    EXPECT_TRUE(rebootLines.contains(
        QStringLiteral("[02:18:00:00:00:02] [wrong] Fail to reboot. Username or password is incorrect.")));
    EXPECT_EQ(rebootSummary, QStringLiteral("Total: 3   Success: 1  Fail: 2"));
    EXPECT_EQ(end.title, QStringLiteral("IPC reset finished"));
}

TEST(RebootQueueTest, ASecondResetExtendsThePauseToTwentyFiveSecondsAfterIt)
{
    ManualClock clock;
    QVector<int> rebooted;
    // The comma operator records the handle and returns 0 as the reboot result.
    RebootQueue queue(clock, [&](int handle) { return rebooted.append(handle), 0; });
    queue.append(7);
    EXPECT_TRUE(queue.drainOnce());
    // The first reset holds the queue for 25 s; the second, 10 s later, moves the end to 35 s, so
    // the drains at 25 s and 34.999 s fail and the one at 35 s succeeds.
    queue.pauseAfterReset();
    queue.append(8);
    clock.advance(10000);
    queue.pauseAfterReset(); // pause now ends at 35 s after the first reset
    clock.advance(15000);
    EXPECT_FALSE(queue.drainOnce());
    clock.advance(9999);
    EXPECT_FALSE(queue.drainOnce());
    clock.advance(1);
    EXPECT_TRUE(queue.drainOnce());
    EXPECT_EQ(rebooted, (QVector<int>{7, 8}));
    EXPECT_FALSE(queue.drainOnce());
}

TEST(ResetChoiceTest, ChoosesTheCallByInterfaceVersionAndKeepOptions)
{
    using Call = CameraJobs::ResetCall;
    // From 2.4.01 on, the keep options choose the call, and "V3.0.0 build 1" and "2.10.0" count as
    // newer, so minor 10 compares above 4 as a number. 2.4.0, 1.9.99, an empty version and a major
    // part of 99999999999 all fall back to a plain Reset.
    const struct
    {
        const char* version;
        bool keepIp;
        bool keepUser;
        Call call;
    } cases[] = {
        {"2.4.01", false, false, Call::Reset},
        {"2.4.01", true, false, Call::ResetKeepIp},
        {"2.4.01", false, true, Call::ResetKeepUser},
        {"2.4.01", true, true, Call::Restore},
        {"V3.0.0 build 1", true, true, Call::Restore},
        {"2.10.0", true, false, Call::ResetKeepIp},
        {"2.4.0", true, true, Call::Reset},
        {"1.9.99", true, false, Call::Reset},
        {"", true, true, Call::Reset},
        {"99999999999.1.1", true, true, Call::Reset},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraJobs::chooseResetCall(QString::fromLatin1(c.version), c.keepIp, c.keepUser), c.call)
            << c.version << " " << c.keepIp << c.keepUser;
}

TEST(UpgradeSettingsTest, ABadBatchSizeBecomesTwentyAndIsWrittenBackAndKeepOptionsPersist)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    // The file is removed before each pass; the empty entry leaves no MAXCOUNT at all, while "0"
    // and "-3" are written first. Each case must load as 20 and leave MAXCOUNT=20 in the file.
    for (const char* stored : {"", "0", "-3"}) {
        QFile::remove(path);
        if (*stored)
            IniFile::writeString(path, QStringLiteral("IpcUpgrade"), QStringLiteral("MAXCOUNT"),
                                 QString::fromLatin1(stored));
        EXPECT_EQ(UpgradeSettings::loadFrom(path).maxCount, 20) << stored;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("MAXCOUNT=20")) << stored;
    }
    UpgradeSettings::storeKeepIp(path, true);
    UpgradeSettings::storeKeepUser(path, false);
    const UpgradeSettings settings = UpgradeSettings::loadFrom(path);
    EXPECT_TRUE(settings.keepIp);
    EXPECT_FALSE(settings.keepUser);
    // A wait of 135000 ms for the second pass is expected even though this test never writes it.
    EXPECT_EQ(settings.twiceWaitMs, 135000);
}

TEST(FirmwareChoiceTest, GivesEachCameraTheFileOfItsPlatform)
{
    const QString longName =
        QStringLiteral("/固件/") + QString(600, QLatin1Char('x')) + QStringLiteral("_Amba.bin");
    // Entries are split on ';' with the blank entry dropped. The 600-character non-ASCII path
    // survives intact as the second of the three files.
    const QStringList files = FirmwareChoice::splitPaths(QStringLiteral("/fw/IPC_Ti_V2.bin; ;") + longName +
                                                         QStringLiteral(";/fw/cam-hisi3516-5.bin"));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.at(1), longName);
    const FirmwareChoice choice(files);
    // Each version maps to one of the listed files; "5.1.0" gets none, while a list of a single
    // file serves any version.
    EXPECT_EQ(choice.fileFor(QStringLiteral("2.1.0")), QStringLiteral("/fw/IPC_Ti_V2.bin"));
    EXPECT_EQ(choice.fileFor(QStringLiteral("V3.2.1")), longName);
    EXPECT_EQ(choice.fileFor(QStringLiteral("45.1.0")), QStringLiteral("/fw/cam-hisi3516-5.bin"));
    EXPECT_EQ(choice.fileFor(QStringLiteral("5.1.0")), QString());
    EXPECT_EQ(FirmwareChoice(QStringList{"/fw/any.bin"}).fileFor(QStringLiteral("9")),
              QStringLiteral("/fw/any.bin"));
}

} // namespace
