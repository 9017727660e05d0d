// The upgrade, reboot and reset commands against simulated cameras: batches, one line per camera,
// and what each camera received.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "ipc/IpcUpgradeRun.h"
#include "ipc/RebootQueue.h"

#include <QProcess>

namespace {

// Time limit for each simulated-LAN run in this file, in milliseconds.
constexpr int kChildTimeoutMs = 240000;
// Used both as every simulated camera's password and as the line written to the CLI's standard
// input.
const QString kPassword = QStringLiteral("Admin12345");

// A simulated camera with the shared password and interface version 2.4.01. http carries optional
// per-camera behaviour and is an empty object by default.
QJsonObject camera(int index, const QJsonObject& http = {})
{
    QJsonObject device = SimLanChild::camera(index, true, kPassword);
    device.insert(QStringLiteral("interfaceVersion"), QStringLiteral("2.4.01"));
    device.insert(QStringLiteral("http"), http);
    return device;
}

// One camera that also serves HTTPS.
QByteArray httpsFleet()
{
    QJsonObject device = camera(0);
    device.insert(QStringLiteral("httpsEnable"), true);
    return SimLanChild::fleet({device});
}

// exitCode is the CLI's exit status, text is its raw standard output (kept for failure messages),
// and output is that text parsed as a JSON object.
struct CliRun
{
    int exitCode = -1;
    QJsonObject output;
    QByteArray text;
};

// Every run adds --json and --wait 3. The password is written to standard input, and the write
// channel is then closed so the CLI sees end of input. Output that is not a JSON object parses to
// an empty object, so lookups return defaults.
CliRun runCli(const QStringList& args)
{
    QProcess cli;
    cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
              args + QStringList{QStringLiteral("--json"), QStringLiteral("--wait"), QStringLiteral("3")});
    cli.write(kPassword.toUtf8() + '\n');
    cli.closeWriteChannel();
    cli.waitForFinished(180000);
    CliRun run;
    run.exitCode = cli.exitCode();
    run.text = cli.readAllStandardOutput();
    run.output = QJsonDocument::fromJson(run.text).object();
    return run;
}

// SHA-256 of a file as openssl computes it, in lower-case hex.
QString opensslSha256(const QString& path)
{
    // With -r, openssl prints the hash followed by a space and the file name. Taking the text
    // before the first space gives the hash even for a name with a space, as in "firmware
    // image.bin". A failed run gives an empty string.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"), path});
    openssl.waitForFinished(30000);
    return QString::fromLatin1(openssl.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// Collects the entries in camera index's httpReceived list whose action matches. An unknown camera
// or missing list gives an empty array.
QJsonArray received(const QHash<QString, QJsonObject>& devices, int index, const QString& action)
{
    QJsonArray out;
    for (const QJsonValue entry :
         devices.value(SimLanChild::cameraMac(index)).value(QLatin1String("httpReceived")).toArray()) {
        if (entry.toObject().value(QLatin1String("action")).toString() == action)
            out.append(entry);
    }
    return out;
}

// Reads the simulator's state file named by SIMLAN_STATE and returns the named integer as text. An
// unreadable file gives an empty string, while a missing key gives "0" because toInt() defaults to
// 0.
QString stateKey(const QString& name)
{
    const QString path = qEnvironmentVariable("SIMLAN_STATE");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::number(QJsonDocument::fromJson(file.readAll()).object().value(name).toInt());
}

} // namespace

// 45 cameras at 20 per batch: never more than 20 uploads open at once, every camera got the image
// whole, and the summary counts all of them.
TEST(UpgradeOnLan, FortyFiveCamerasInBatchesOfTwenty)
{
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        // slowMs of 300 is given to every one of the 45 cameras.
        for (int i = 0; i < 45; ++i)
            cameras.append(camera(i, QJsonObject{{QStringLiteral("slowMs"), 300}}));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    // The name contains a space, so the path has to reach the CLI and the cameras as a single
    // argument.
    const QString path = dir.filePath(QStringLiteral("firmware image.bin"));
    QByteArray image(300 * 1024, '\0');
    // Bytes vary with position: i=1 gives 13 and i=2 gives 26. A truncated or reordered upload
    // therefore changes the hash each camera reports.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + i / 1000);
    ASSERT_TRUE(TestSupport::writeFile(path, image));
    const QString sha = opensslSha256(path);
    // 64 hex digits is a SHA-256 digest; a shorter string means openssl did not produce one.
    ASSERT_EQ(sha.size(), 64);

    const CliRun run = runCli({QStringLiteral("upgrade"), QStringLiteral("--firmware"), path,
                               QStringLiteral("--all"), QStringLiteral("--max"), QStringLiteral("20")});
    ASSERT_EQ(run.exitCode, 0) << run.text.toStdString();
    EXPECT_EQ(run.output.value(QLatin1String("succeeded")).toInt(), 45);
    EXPECT_EQ(run.output.value(QLatin1String("summary")).toString(),
              QStringLiteral("IPC Upgrade Finished: Total: 45   Success: 45  Fail: 0"));
    EXPECT_EQ(run.output.value(QLatin1String("cameras")).toArray().size(), 45);

    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    // Each camera must have received exactly one upgrade, and its hash must match the file on
    // disk.
    for (int i = 0; i < 45; ++i) {
        const QJsonArray upgrades = received(devices, i, QStringLiteral("set.system.upgrade"));
        ASSERT_EQ(upgrades.size(), 1) << "camera " << i;
        EXPECT_EQ(upgrades[0].toObject().value(QLatin1String("sha256")).toString(), sha) << "camera " << i;
    }
    // Equal to 20, not just at most 20: batches of 20, 20 and 5 must actually fill to the limit.
    EXPECT_EQ(stateKey(QStringLiteral("peakConcurrentUploads")), QStringLiteral("20"));
}

// Each camera of a mixed fleet ends with its own line; the others finish.
TEST(UpgradeOnLan, MixedFleetGivesOneLinePerCamera)
{
    if (!SimLanChild::inside()) {
        // Camera 0 is ordinary, cameras 1 and 2 answer 401 and 403, and camera 3 is given
        // stallAfterBytes of 100000 with a 200 KiB image.
        SimLanChild::runInside(
            SimLanChild::fleet({camera(0), camera(1, QJsonObject{{QStringLiteral("status401"), true}}),
                                camera(2, QJsonObject{{QStringLiteral("status403"), true}}),
                                camera(3, QJsonObject{{QStringLiteral("stallAfterBytes"), 100000}})}),
            kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    ASSERT_TRUE(TestSupport::writeFile(path, QByteArray(200 * 1024, 'k')));
    const CliRun run =
        runCli({QStringLiteral("upgrade"), QStringLiteral("--firmware"), path, QStringLiteral("--all")});
    // Exit code 1 is expected because at least one camera failed.
    EXPECT_EQ(run.exitCode, 1) << run.text.toStdString();
    QMap<QString, QString> lines;
    for (const QJsonValue camera : run.output.value(QLatin1String("cameras")).toArray())
        lines.insert(
            camera.toObject().value(QLatin1String("mac")).toString(),
            camera.toObject().value(QLatin1String("message")).toString().section(QLatin1String("] "), 2));
    EXPECT_EQ(lines, (QMap<QString, QString>{
                         {SimLanChild::cameraMac(0), QStringLiteral("Upgrade successfully.")},
                         {SimLanChild::cameraMac(1),
                          QStringLiteral("Fail to upgrade. Username or password is incorrect.")},
                         {SimLanChild::cameraMac(2), QStringLiteral("Fail to login, no permission.")},
                         {SimLanChild::cameraMac(3), QStringLiteral("Fail to upgrade.")},
                     }));

    // A missing file in the list stops before anything is sent.
    const CliRun missing = runCli({QStringLiteral("upgrade"), QStringLiteral("--firmware"),
                                   path + QStringLiteral(";") + dir.filePath(QStringLiteral("gone.bin")),
                                   QStringLiteral("--all")});
    EXPECT_EQ(missing.exitCode, 1);
    // The error starts with the missing path, followed by the CLI's fixed message.
    EXPECT_EQ(missing.output.value(QLatin1String("error")).toString(),
              dir.filePath(QStringLiteral("gone.bin")) + QStringLiteral(" 该文件不存在."));
    // Camera 0 still has only the upgrade from the first run, so the run with the missing file
    // sent nothing.
    EXPECT_EQ(received(SimLanChild::devices(), 0, QStringLiteral("set.system.upgrade")).size(), 1);
}

// A reset keeping the network settings, then a reboot: both reach the camera, the reset with its options.
TEST(UpgradeOnLan, ResetAndRebootReachTheCamera)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(SimLanChild::fleet({camera(0), camera(1)}), kChildTimeoutMs);
        return;
    }
    // The reboot goes to camera 1 and the reset to camera 0, each chosen by MAC.
    const CliRun reboot =
        runCli({QStringLiteral("reboot"), QStringLiteral("--mac"), SimLanChild::cameraMac(1)});
    EXPECT_EQ(reboot.exitCode, 0) << reboot.text.toStdString();
    EXPECT_EQ(reboot.output.value(QLatin1String("summary")).toString(),
              QStringLiteral("IPC reboot finished: Total: 1   Success: 1  Fail: 0"));
    const CliRun reset = runCli({QStringLiteral("reset"), QStringLiteral("--mac"), SimLanChild::cameraMac(0),
                                 QStringLiteral("--keep-ip")});
    EXPECT_EQ(reset.exitCode, 0) << reset.text.toStdString();
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    EXPECT_EQ(received(devices, 1, QStringLiteral("set.system.reboot")).size(), 1);
    const QJsonArray resets = received(devices, 0, QStringLiteral("set.system.reset"));
    ASSERT_EQ(resets.size(), 1);
    const QJsonObject options = resets[0].toObject().value(QLatin1String("options")).toObject();
    // --keep-ip must arrive as keepNetwork true, while keepUsers stays false.
    EXPECT_EQ(options.value(QLatin1String("keepNetwork")), QJsonValue(true));
    EXPECT_EQ(options.value(QLatin1String("keepUsers")), QJsonValue(false));
    // The reset is followed by a reboot once the pause is over.
    EXPECT_EQ(received(devices, 0, QStringLiteral("set.system.reboot")).size(), 1);
}

// Over the HTTPS interface the restore box decides keepconfig, and the image goes to update.cgi whole.
TEST(UpgradeOnLan, HttpsPathSendsKeepconfigByTheRestoreBox)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(httpsFleet(), kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    ASSERT_TRUE(TestSupport::writeFile(path, QByteArray(100 * 1024, 'h')));
    // Two HTTPS runs against one camera: first with --restore, then without it.
    for (const bool restore : {true, false}) {
        QStringList args{QStringLiteral("upgrade"), QStringLiteral("--https"), QStringLiteral("--firmware"),
                         path, QStringLiteral("--all")};
        if (restore)
            args << QStringLiteral("--restore");
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.text.toStdString();
    }
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    QStringList keepconfig;
    // Only /vb.htm entries that carry keepconfig are kept, in the order received.
    for (const QJsonValue entry : received(devices, 0, QStringLiteral("/vb.htm"))) {
        const QJsonObject options = entry.toObject().value(QLatin1String("options")).toObject();
        if (options.contains(QLatin1String("keepconfig")))
            keepconfig << options.value(QLatin1String("keepconfig")).toString();
    }
    // The expected order "0", "1" ties --restore to keepconfig 0 and its absence to keepconfig 1.
    EXPECT_EQ(keepconfig, (QStringList{"0", "1"}));
    const QJsonArray uploads = received(devices, 0, QStringLiteral("/update.cgi"));
    ASSERT_EQ(uploads.size(), 2);
    // The first upload's hash must equal the file's, which shows the image arrived whole.
    EXPECT_EQ(uploads[0].toObject().value(QLatin1String("sha256")).toString(), opensslSha256(path));
}

// The HTTPS upload tells how far each camera is: the bytes sent rise to the whole file.
TEST(UpgradeOnLan, HttpsUploadReportsTheBytesSentOfTheFile)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(httpsFleet(), kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    constexpr qint64 kSize = 3 * 1024 * 1024;
    ASSERT_TRUE(TestSupport::writeFile(path, QByteArray(kSize, 'p')));
    // The run is used directly rather than through the CLI so that its cameraProgress signal can
    // be observed.
    IpcUpgradeRun run(Clock::system(), RebootQueue::shared());
    IpcUpgradeRun::Request request;
    request.cameras = {CameraTarget{SimLanChild::cameraMac(0), QStringLiteral("198.18.0.100"), 80, QString(),
                                    QString(), path}};
    request.credentials = {QStringLiteral("admin"), kPassword.toUtf8()};
    request.https = true;
    QVector<QPair<qint64, qint64>> progress;
    QObject::connect(&run, &IpcUpgradeRun::cameraProgress, [&](int, qint64 sent, qint64 total) {
        progress.append({sent, total});
    });
    bool done = false;
    QObject::connect(&run, &IpcUpgradeRun::finished, [&] { done = true; });
    ASSERT_TRUE(run.start(request));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return done; }, 60000));
    ASSERT_FALSE(progress.isEmpty());
    // The last report must be the whole 3 MiB out of 3 MiB, and the loop below checks that the
    // bytes sent never go down.
    EXPECT_EQ(progress.last(), qMakePair(kSize, kSize));
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
}

// A camera takes only images of its platform, is silent while it restarts, then runs the new version.
TEST(UpgradeOnLan, CameraTakesOnlyItsPlatformAndComesBackWithTheNewVersion)
{
    if (!SimLanChild::inside()) {
        // The camera is given platform Amba and rebootMs of 15000.
        SimLanChild::runInside(
            SimLanChild::fleet({camera(0, QJsonObject{{QStringLiteral("platform"), QStringLiteral("Amba")},
                                                      {QStringLiteral("rebootMs"), 15000}})}),
            kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    // Builds a test image with kestrix-devsim for the given platform at version V3.9.9 and 300000
    // bytes, and returns its path.
    const auto image = [&](const QString& platform, const QString& name) {
        const QString path = dir.filePath(name);
        QProcess devsim;
        devsim.start(TestSupport::binDir() + QStringLiteral("/kestrix-devsim"),
                     {QStringLiteral("image"), QStringLiteral("--platform"), platform,
                      QStringLiteral("--version"), QStringLiteral("V3.9.9"), QStringLiteral("--size"),
                      QStringLiteral("300000"), QStringLiteral("--out"), path});
        devsim.waitForFinished(30000);
        EXPECT_EQ(devsim.exitCode(), 0);
        return path;
    };
    const QString wrong = image(QStringLiteral("Ti"), QStringLiteral("ti.bin"));
    const QString right = image(QStringLiteral("Amba"), QStringLiteral("amba.bin"));
    QFile file(right);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 300000);
    // The Amba image must be the requested size and begin with the fixed six-byte header the check
    // expects.
    EXPECT_EQ(file.read(6), QByteArray("KXFW\x01\x01", 6));
    file.close();

    // The Ti image is offered first and must be refused with exit code 1 before the matching image
    // is accepted.
    const CliRun refused =
        runCli({QStringLiteral("upgrade"), QStringLiteral("--firmware"), wrong, QStringLiteral("--all")});
    EXPECT_EQ(refused.exitCode, 1) << refused.text.toStdString();
    const CliRun taken =
        runCli({QStringLiteral("upgrade"), QStringLiteral("--firmware"), right, QStringLiteral("--all")});
    EXPECT_EQ(taken.exitCode, 0) << taken.text.toStdString();
    const QString address = QStringLiteral("198.18.0.100");
    // Right after the accepted upgrade the camera is restarting, so an immediate info request
    // fails.
    EXPECT_EQ(runCli({QStringLiteral("info"), QStringLiteral("--ip"), address}).exitCode, 1);
    QString firmware;
    // Polls info until it succeeds or 60 s pass, keeping the firmware from the last attempt. The
    // result of waitFor is not checked; the version check below catches a timeout.
    SimLanChild::waitFor(
        [&] {
            const CliRun info = runCli({QStringLiteral("info"), QStringLiteral("--ip"), address});
            firmware = info.output.value(QLatin1String("cameras"))
                           .toArray()
                           .at(0)
                           .toObject()
                           .value(QLatin1String("firmware"))
                           .toString();
            return info.exitCode == 0;
        },
        60000);
    EXPECT_EQ(firmware, QStringLiteral("V3.9.9"));
    // The camera's search answers name the version it now runs.
    QProcess search;
    search.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
                 {QStringLiteral("search"), QStringLiteral("--seconds"), QStringLiteral("3"),
                  QStringLiteral("--json")});
    search.waitForFinished(60000);
    const QJsonArray found = QJsonDocument::fromJson(search.readAllStandardOutput()).array();
    // Exactly one camera answers a 3 s search, and its answer must name the new version.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).toObject().value(QLatin1String("firmware")).toString(), QStringLiteral("V3.9.9"));
}
