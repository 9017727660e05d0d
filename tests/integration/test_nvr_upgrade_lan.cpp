// Recorder firmware upgrades from the command line against simulated recorders: forty recorders at most
// fifteen at once, and recorders that refuse the library's login upgraded through port 9527, checked
// against what the recorders received and against sha256sum of the image.
#include "SimLanChild.h"
#include "base/AppPaths.h"
#include "base/IniFile.h"
#include "discovery/capture/ZvspAdapters.h"
#include "nvr/upgrade/NvrRecoveryUpload.h"
#include "nvr/upgrade/NvrUpgradeJob.h"
#include "nvr/upgrade/NvrUpgradeSettings.h"
#include "sdk/ZvNvrSdk.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace {

// Four minutes for the child run: forty slow recorders and the recovery cases.
constexpr int kChildTimeoutMs = 240000;
// Recorders upgraded through the pool. Indices 40 to 42 follow as the three extra recorders.
constexpr int kRecorders = 40;
const QString kPassword = QStringLiteral("Secret-123");

QString recorderMac(int index)
{
    // Unlike the network test, the index is written in hex without an offset and then uppercased.
    // For example, index 40 gives "AA:BB:CC:03:00:28".
    return QStringLiteral("AA:BB:CC:03:00:%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
}

// Recorders 0..39 take the library's login and answer slowly, so that uploads overlap; 40 and 41 state
// a protocol revision the library does not speak (login error 12), 41 never answers on port 9527, 42
// refuses every adapter's hello.
QByteArray recorderFleet()
{
    QJsonArray devices;
    for (int i = 0; i < kRecorders + 3; ++i) {
        // Recorder i sits at 198.18.0.(100+i), the address the recovery cases below build from the
        // index.
        QJsonObject recorder = SimLanChild::camera(i, true, kPassword);
        recorder.insert(QStringLiteral("type"), QStringLiteral("NVR"));
        recorder.insert(QStringLiteral("mac"), recorderMac(i).toLower());
        recorder.insert(QStringLiteral("model"), QStringLiteral("KX-N1608"));
        recorder.insert(QStringLiteral("firmware"), QStringLiteral("72.0.3 build 240101"));
        QJsonObject http{{QStringLiteral("slowMs"), 300}};
        // Replaces the whole http block, so the three extra recorders lack slowMs. Recorder 42 is
        // set to answer 34, the result its recovery case expects.
        if (i >= kRecorders)
            http = QJsonObject{{QStringLiteral("protocol"), 2},
                               {QStringLiteral("recoverySilent"), i == kRecorders + 1},
                               {QStringLiteral("recoveryAnswer"), i == kRecorders + 2 ? 34 : 0}};
        recorder.insert(QStringLiteral("http"), http);
        devices.append(recorder);
    }
    return SimLanChild::fleet(devices);
}

TestSupport::ProgramRun upgrade(const QString& firmware, const QStringList& macs,
                                const QStringList& extra = {})
{
    // --wait 5 and --json for every run. Each MAC is given as its own --mac, and the extra
    // arguments go after them.
    QStringList args{
        QStringLiteral("nvr"),    QStringLiteral("upgrade"), QStringLiteral("--firmware"), firmware,
        QStringLiteral("--json"), QStringLiteral("--wait"),  QStringLiteral("5")};
    for (const QString& mac : macs)
        args << QStringLiteral("--mac") << mac;
    return TestSupport::runProgram(QStringLiteral("kestrix-cli"), args + extra, kPassword.toUtf8() + '\n');
}

QJsonObject jsonOf(const TestSupport::ProgramRun& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

QString sha256sum(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("sha256sum"), {path});
    tool.waitForFinished();
    // The first 64 characters of sha256sum's output are the hex digest. If the tool fails, the
    // string is shorter and the size assertion stops the test.
    return QString::fromLatin1(tool.readAllStandardOutput().left(64));
}

TEST(NvrUpgradeLan, FortyRecordersInAPoolOfFifteenAndTheRecoveryUploadOnPort9527)
{
    if (!SimLanChild::inside()) {
        // Extra arguments for the child run. The recovery time bound below scales with the number
        // of adapter MACs the context finds.
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs,
                               {QStringLiteral("--adapters"), QStringLiteral("2")});
        return;
    }
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("72.1.0.bin"));
    // 300 KiB plus 7 bytes. The size is later compared with the byte count the recovering recorder
    // received.
    QByteArray bytes(300 * 1024 + 7, '\0');
    // The fixed seed makes the image the same on every run.
    QRandomGenerator generator(20);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    ASSERT_TRUE(TestSupport::writeFile(image, bytes));
    const QString expected = sha256sum(image);
    ASSERT_EQ(expected.size(), 64);
    const QString config = AppPaths::filePath(QStringLiteral("config.cfg"));
    // Removed first, so the MAXCOUNT read below must have been written by this run.
    QFile::remove(config);

    QStringList macs;
    for (int i = 0; i < kRecorders; ++i)
        macs << recorderMac(i);
    const TestSupport::ProgramRun pool = upgrade(image, macs);
    EXPECT_EQ(pool.exitCode, 0) << pool.err.toStdString() << pool.out.toStdString();
    EXPECT_EQ(jsonOf(pool).value(QLatin1String("summary")).toString(),
              QStringLiteral("Total: 40   Success: 40  Fail: 0"));
    // The CLI stores the pool size 15 in the config. The simulator's peak of concurrent uploads is
    // checked against the same number further down.
    EXPECT_EQ(IniFile::readString(config, QStringLiteral("NvrUpgrade"), QStringLiteral("MAXCOUNT")),
              QStringLiteral("15"));

    // Recovery: the image arrives whole, with the options in the parameter block.
    const QString refusing = recorderMac(kRecorders);
    // --restore for recorder 40, which refuses the library login. The recorder must then see
    // restoreAfterUpgrade in the parameter block.
    const TestSupport::ProgramRun recovered = upgrade(image, {refusing}, {QStringLiteral("--restore")});
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err.toStdString() << recovered.out.toStdString();
    const QJsonObject recoveredResult =
        jsonOf(recovered).value(QLatin1String("results")).toArray().at(0).toObject();
    EXPECT_TRUE(recoveredResult.value(QLatin1String("recovery")).toBool());
    EXPECT_EQ(recoveredResult.value(QLatin1String("message")).toString(),
              QStringLiteral("[198.18.0.140] [%1] Upgrade success. reset...").arg(refusing));

    // Failures of the recovery upload itself: a user the recorder does not know, a file that is not
    // there, a recorder that never answers on 9527 (with a short answer time-out).
    NvrRecoveryContext context = NvrUpgradeSettings::recoveryContext(config, ZvspAdapterTable::system());
    ASSERT_FALSE(context.adapterMacs.isEmpty());
    context.timeouts.answerMs = 500;
    struct Case
    {
        int recorder;
        QString user;
        QString file;
        int result;
    };
    // Each case names the recorder, the login user, the image path and the result run must return.
    // The second path was never written.
    const Case cases[] = {
        {kRecorders, QStringLiteral("nobody"), image, 34},
        {kRecorders, QStringLiteral("admin"), dir.filePath(QStringLiteral("72.9.bin")), 31},
        {kRecorders + 1, QStringLiteral("admin"), image, 34},
        {kRecorders + 2, QStringLiteral("admin"), image, 34},
    };
    for (const Case& c : cases) {
        UpgradeParam param;
        param.address = QStringLiteral("198.18.0.%1").arg(100 + c.recorder);
        param.mac = recorderMac(c.recorder);
        param.filePath = c.file;
        QStringList log;
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(NvrRecoveryUpload::run(param, NvrLogin{c.user, kPassword}, context, {}, nullptr, log),
                  c.result)
            << c.recorder << ' ' << log.join(QLatin1Char('\n')).toStdString();
        // Half a second per adapter plus 3 s slack. With two adapters, for example, each case must
        // finish within 4000 ms.
        EXPECT_LT(took.elapsed(), 500 * context.adapterMacs.size() + 3000);
    }

    // Configuration upload: the file, the cameras' addresses unless the list begins with ".", a reboot.
    const QString configuration = dir.filePath(QStringLiteral("nvr.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(configuration, "[network]\nmtu=1500\n"));
    // The library is initialised before the jobs. Its result is not checked here.
    Zv_Nvr_Sdk_Init();
    for (int i = 0; i < 2; ++i) {
        UpgradeParam param;
        param.address = QStringLiteral("198.18.0.%1").arg(100 + i);
        param.mac = recorderMac(i);
        param.operation = UpgradeParam::ConfigurationUpload;
        param.filePath = configuration;
        // Recorder 0 gets two addresses. Recorder 1's list begins with ".", so it must see no
        // address request.
        param.cameraAddresses = i == 0 ? QStringLiteral("198.18.0.200;198.18.0.201") : QStringLiteral(".200");
        EXPECT_EQ(
            NvrUpgradeJob::run(param, NvrLogin{QStringLiteral("admin"), kPassword}, context, {}, nullptr)
                .result,
            0);
    }

    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 2; ++i) {
        QStringList actions;
        QJsonObject addresses;
        for (const QJsonValue& request :
             devices.value(recorderMac(i)).value(QLatin1String("httpReceived")).toArray()) {
            const QString action = request.toObject().value(QLatin1String("action")).toString();
            // Skips info and upgrade requests, so only the order of the configuration steps is
            // compared.
            if (action != QLatin1String("get.device.info") && action != QLatin1String("set.system.upgrade"))
                actions << action;
            if (action == QLatin1String("set.nvr.camera.addresses"))
                addresses = request.toObject().value(QLatin1String("options")).toObject();
        }
        const QStringList expected =
            i == 0
                ? QStringList{QStringLiteral("set.system.config"), QStringLiteral("set.nvr.camera.addresses"),
                              QStringLiteral("set.system.reboot")}
                : QStringList{QStringLiteral("set.system.config"), QStringLiteral("set.system.reboot")};
        EXPECT_EQ(actions, expected) << i;
        if (i == 0)
            EXPECT_EQ(addresses.value(QLatin1String("addresses")).toString(),
                      QStringLiteral("198.18.0.200;198.18.0.201"));
    }
    int upgraded = 0;
    // Counts upgrade requests carrying the image's digest over the pool. A recorder upgraded twice
    // would push the total past 40.
    for (int i = 0; i < kRecorders; ++i) {
        const QJsonArray received =
            devices.value(recorderMac(i)).value(QLatin1String("httpReceived")).toArray();
        for (const QJsonValue& request : received) {
            if (request.toObject().value(QLatin1String("action")) == QLatin1String("set.system.upgrade") &&
                request.toObject().value(QLatin1String("sha256")).toString() == expected)
                ++upgraded;
        }
    }
    EXPECT_EQ(upgraded, kRecorders);
    const QJsonObject state = [] {
        // The simulator's state file, found through SIMLAN_STATE. A peak of exactly 15 shows the
        // pool was filled and not exceeded.
        QFile file(qEnvironmentVariable("SIMLAN_STATE"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    EXPECT_EQ(state.value(QLatin1String("peakConcurrentUploads")).toInt(), 15);

    const QJsonArray images = devices.value(refusing).value(QLatin1String("recoveryReceived")).toArray();
    // Recorder 40 recorded the --restore run first and the "nobody" case second, which the checks
    // below rely on.
    ASSERT_GE(images.size(), 2) << QJsonDocument(images).toJson().toStdString();
    const QJsonObject first = images.at(0).toObject();
    EXPECT_EQ(first.value(QLatin1String("sha256")).toString(), expected);
    EXPECT_EQ(first.value(QLatin1String("bytes")).toDouble(), double(bytes.size()));
    EXPECT_EQ(first.value(QLatin1String("user")).toString(), QStringLiteral("admin"));
    EXPECT_TRUE(first.value(QLatin1String("parameters"))
                    .toObject()
                    .value(QLatin1String("restoreAfterUpgrade"))
                    .toBool());
    EXPECT_EQ(images.at(1).toObject().value(QLatin1String("answer")).toInt(), 32)
        << "the wrong user is refused";
    EXPECT_EQ(images.at(1).toObject().value(QLatin1String("user")).toString(), QStringLiteral("nobody"));
    // Recorder 41 stays silent on 9527 and recorded no recovery image at all.
    EXPECT_TRUE(
        devices.value(recorderMac(kRecorders + 1)).value(QLatin1String("recoveryReceived")).isUndefined());
}

} // namespace
