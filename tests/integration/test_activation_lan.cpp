// Activation and batch readdressing against simulated cameras on a LAN of network namespaces.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "discovery/capture/ZvspMemoryCapture.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "ipc/AddressPlan.h"
#include "ipc/IpcActivationRun.h"
#include "ipc/IpcModifyBatch.h"
#include "ipc/IpcModifyRequest.h"

#include <QProcess>
#include <QSignalSpy>

namespace {

// Covers the whole re-run under scripts/simlan in every test of this file. If the child has not
// ended by then, runInside kills it and fails the test.
constexpr int kChildTimeoutMs = 120000;

// Discovery on the simulated adapters with a clock that only moves when the test says so.
struct Lan
{
    // Keep this declared before service. Members are built in declaration order and service is
    // constructed with the clock, so the clock must exist first.
    ManualClock clock;
    DiscoveryService service{clock, 0};

    // The adapter names are set before start(), so discovery begins on the program-side adapters
    // that SimLanChild::adapters() reads from SIMLAN_ADAPTERS.
    Lan()
    {
        service.setAdapterNames(SimLanChild::adapters());
        service.start();
    }
    // The destructor body stops discovery before any member is destroyed, and the clock is
    // destroyed last because it was declared first.
    ~Lan() { service.stop(); }

    // Waits in real time while the event loop runs, not on the manual clock, for up to 15 s. It
    // checks for at least `cameras` list entries, so extra devices do not fail it. The const_cast
    // lets this const method call lists() on the service.
    bool found(int cameras) const
    {
        return SimLanChild::waitFor(
            [&] { return const_cast<DiscoveryService&>(service).lists()->count() >= cameras; }, 15000);
    }
};

// Gives upper-case colon MACs in the form cameraMac makes, for indices from to from+count-1. For
// example, macs(0, 2) gives AA:BB:CC:01:00:00 and AA:BB:CC:01:00:01.
QStringList macs(int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list.append(SimLanChild::cameraMac(i));
    return list;
}

} // namespace

// Activates 45 inactive cameras with batch size 30, so the work splits into one batch of 30 and
// one of 15. Questions are also set in two batches, and the results are then checked against each
// simulated device's own state.
TEST(ActivationOnLan, FortyFiveCamerasInBatchesOfThirtyWithQuestions)
{
    // Every test here is split the same way. Outside the namespaces it only builds a fleet and
    // re-runs itself, and everything below the return runs only in the child.
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 45; ++i)
            cameras.append(SimLanChild::camera(i, false, QString()));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    Lan lan;
    // An ASSERT ends the test on failure, so no run starts while only part of the fleet is listed.
    ASSERT_TRUE(lan.found(45));
    IpcActivationRun run(lan.service);
    run.setBatchSize(30);
    QSignalSpy batches(&run, &IpcActivationRun::sig_activateDone);
    QSignalSpy questionBatches(&run, &IpcActivationRun::sig_setSQADone);
    ActivationRequest request;
    request.password = QStringLiteral("Kestrix-2024");
    request.setQuestions = true;
    // Only the second entry carries question text, and that is the entry whose text and answer are
    // checked on each device at index 1 below.
    request.questions = {{{0, QString(), QStringLiteral("Alan")},
                          {12, QStringLiteral("First school?"), QStringLiteral("Elm Street")},
                          {8, QString(), QStringLiteral("7")}}};
    ASSERT_TRUE(run.start(macs(0, 45), request));
    // The run advances on the event loop that waitFor spins, with a cap of 60 s of real time.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !run.isRunning(); }, 60000));

    // With 45 cameras and a batch size of 30, the first sig_activateDone carries a result map of
    // 30 entries and the second one 45 − 30 = 15.
    ASSERT_EQ(batches.size(), 2);
    using Results = QMap<QString, int>;
    EXPECT_EQ(batches[0][0].value<Results>().size(), 30);
    EXPECT_EQ(batches[1][0].value<Results>().size(), 15);
    EXPECT_EQ(questionBatches.size(), 2);
    // Reads the state kestrix-devsim dumps on SIGUSR1. This gives the device-side view,
    // independent of what the run itself reports.
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (const QString& mac : macs(0, 45)) {
        EXPECT_EQ(run.activationResults().value(mac), IpcActivationRun::Succeeded) << mac.toStdString();
        EXPECT_EQ(run.questionResults().value(mac), IpcActivationRun::Succeeded) << mac.toStdString();
        const QJsonObject device = devices.value(mac);
        EXPECT_TRUE(device.value(QLatin1String("active")).toBool()) << mac.toStdString();
        EXPECT_EQ(device.value(QLatin1String("password")).toString(), request.password);
        const QJsonArray questions = device.value(QLatin1String("questions")).toArray();
        ASSERT_EQ(questions.size(), 3) << mac.toStdString();
        EXPECT_EQ(questions[1].toObject().value(QLatin1String("question")).toString(),
                  QStringLiteral("First school?"));
        EXPECT_EQ(questions[1].toObject().value(QLatin1String("answer")).toString(),
                  QStringLiteral("Elm Street"));
    }
}

// A user without raw-capture rights: every adapter runs UDP only. A refresh still searches, so the short
// sweep after it keeps every camera, and challenge and activation go over UDP.
TEST(ActivationOnLan, UdpOnlyAdaptersSearchOnRefreshAndActivate)
{
    if (!SimLanChild::inside()) {
        const QJsonArray cameras{SimLanChild::camera(0, true, QStringLiteral("Admin12345")),
                                 SimLanChild::camera(1, true, QStringLiteral("Admin12345")),
                                 SimLanChild::camera(2, false, QString())};
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    // Every simulated adapter is refused by the capture network, so discovery and activation can
    // only use UDP.
    MemoryCaptureNetwork noCapture;
    for (const QString& name : SimLanChild::adapters())
        noCapture.refuseDevice(name);
    DiscoveryService service;
    // The platform is set before start(), together with the adapter names, so the service never
    // opens capture on the real system.
    service.setPlatform(noCapture, ZvspAdapterTable::system());
    service.setAdapterNames(SimLanChild::adapters());
    // Counts every list removal. Any removal would mean a camera was dropped as silent after the
    // refresh.
    QSignalSpy deleted(service.lists(), &IpcDeviceLists::deleteIpcItem);
    service.start();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return service.lists()->count() == 3; }, 5000));

    // Refreshed late enough that cameras not searched again would count as silent at the short sweep.
    SimLanChild::waitFor([] { return false; }, 1500);
    // refresh() is asserted to return 0 after these four calls. The readdressing test below loops
    // on busyCount() instead of using a fixed count.
    for (int i = 0; i < 4; ++i)
        service.countDown();
    ASSERT_EQ(service.refresh(), 0);
    // Idles 3.6 s of real time with the event loop running, so the sweep after the refresh has
    // happened before the counts are checked.
    SimLanChild::waitFor([] { return false; }, 3600);
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(service.lists()->count(), 3);

    IpcActivationRun run(service);
    ActivationRequest request;
    request.password = QStringLiteral("Kestrix-2024");
    // Cameras 0 and 1 are already active with a password, so only camera 2 is activated.
    ASSERT_TRUE(run.start({SimLanChild::cameraMac(2)}, request));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !run.isRunning(); }, 20000));
    EXPECT_EQ(run.activationResults().value(SimLanChild::cameraMac(2)), IpcActivationRun::Succeeded);
    EXPECT_TRUE(
        SimLanChild::devices().value(SimLanChild::cameraMac(2)).value(QLatin1String("active")).toBool());
    service.stop();
}

TEST(ActivationOnLan, SilentCameraTimesOutOnceAfterTheRawRepeat)
{
    if (!SimLanChild::inside()) {
        // The "silent" fault is set on camera 0 only. The active camera 1 exists just to show that
        // discovery runs.
        QJsonObject silent = SimLanChild::camera(0, false, QString());
        silent.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("silent"), true}});
        SimLanChild::runInside(
            SimLanChild::fleet({silent, SimLanChild::camera(1, true, QStringLiteral("x1"))}),
            kChildTimeoutMs);
        return;
    }
    Lan lan;
    ASSERT_TRUE(lan.found(1)) << "the other camera shows that discovery runs";
    IpcActivationRun run(lan.service);
    QStringList logs;
    // Collects every log text, so the count of each failure message can be checked at the end.
    QObject::connect(&run, &IpcActivationRun::log, [&](const QString& text, bool) { logs.append(text); });
    QSignalSpy raw(&run, &IpcActivationRun::sig_activeByPcap);
    ActivationRequest request;
    request.password = QStringLiteral("Kestrix-2024");
    ASSERT_TRUE(run.start(macs(0, 1), request));

    // No answer over UDP within the time-out: the camera is asked again over raw frames.
    lan.clock.advance(16000);
    ASSERT_TRUE(SimLanChild::waitFor([&] { return raw.size() == 1; }, 5000));
    EXPECT_TRUE(run.isRunning());
    // A second 16 s ends the raw repeat. The camera fails once, with only the time-out message and
    // never the generic failure text.
    lan.clock.advance(16000);
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !run.isRunning(); }, 5000));
    EXPECT_EQ(run.activationResults().value(SimLanChild::cameraMac(0)), IpcActivationRun::DeviceFailed);
    EXPECT_EQ(logs.filter(QStringLiteral("Fail to activate device, connection timed out.")).size(), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("Fail to activate device.")).size(), 0);
}

TEST(ActivationOnLan, CameraRefusingTheUdpChallengeIsActivatedOverRawFrames)
{
    if (!SimLanChild::inside()) {
        // Camera 0 refuses the UDP challenge, so it can only be activated by the raw-frame repeat.
        QJsonObject refusing = SimLanChild::camera(0, false, QString());
        refusing.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("refuseUdpChallenge"), true}});
        // The strictest level refuses a password that the others take.
        const QJsonObject strict = SimLanChild::camera(1, false, QString(), 2);
        SimLanChild::runInside(SimLanChild::fleet({refusing, strict}), kChildTimeoutMs);
        return;
    }
    Lan lan;
    ASSERT_TRUE(lan.found(2));
    IpcActivationRun run(lan.service);
    QSignalSpy raw(&run, &IpcActivationRun::sig_activeByPcap);
    ActivationRequest request;
    // This password is one the strictest level refuses while the others take it, so camera 1 fails
    // and camera 0 succeeds.
    request.password = QStringLiteral("Kestrix2024");
    ASSERT_TRUE(run.start(macs(0, 2), request));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !run.isRunning(); }, 20000));

    // Exactly one raw repeat, and it is for camera 0. Camera 1's refusal does not lead to a raw
    // repeat.
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw[0][0].toString(), SimLanChild::cameraMac(0));
    EXPECT_EQ(run.activationResults().value(SimLanChild::cameraMac(0)), IpcActivationRun::Succeeded);
    EXPECT_EQ(run.activationResults().value(SimLanChild::cameraMac(1)), IpcActivationRun::DeviceFailed);
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    const QJsonObject viaRaw = devices.value(SimLanChild::cameraMac(0));
    EXPECT_EQ(viaRaw.value(QLatin1String("password")).toString(), request.password);
    // kestrix-devsim records each request it received with its "via". A last entry of "raw" shows
    // that the activation which set the password came over raw frames.
    const QJsonArray requests =
        viaRaw.value(QLatin1String("received")).toObject().value(QLatin1String("requests")).toArray();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().toObject().value(QLatin1String("via")).toString(), QStringLiteral("raw"));
    EXPECT_FALSE(devices.value(SimLanChild::cameraMac(1)).value(QLatin1String("active")).toBool());
}

TEST(ModifyOnLan, RefusalsSayWhy)
{
    if (!SimLanChild::inside()) {
        // Each of the four cameras is refused for its own reason. Camera 0 has a WiFi module on
        // the target /24 and camera 1 a second port on the target subnet. Camera 2 has a password
        // other than the login, and camera 3 is not activated.
        QJsonObject wifi = SimLanChild::camera(0, true, QStringLiteral("Secret-123"));
        wifi.insert(QStringLiteral("faults"),
                    QJsonObject{{QStringLiteral("wifiNetwork"), QStringLiteral("198.18.0.0/24")}});
        QJsonObject dual = SimLanChild::camera(1, true, QStringLiteral("Secret-123"));
        dual.insert(QStringLiteral("faults"),
                    QJsonObject{{QStringLiteral("secondPortNetwork"), QStringLiteral("198.18.0.0/24")}});
        SimLanChild::runInside(
            SimLanChild::fleet({wifi, dual, SimLanChild::camera(2, true, QStringLiteral("other")),
                                SimLanChild::camera(3, false, QString())}),
            kChildTimeoutMs);
        return;
    }
    Lan lan;
    ASSERT_TRUE(lan.found(4));
    const NetworkInputRules::Credentials login{QStringLiteral("admin"), QStringLiteral("Secret-123")};
    const NetworkInputRules::Settings settings{QStringLiteral("lobby"),      QStringLiteral("198.18.0.200"),
                                               QStringLiteral("80"),         QStringLiteral("255.255.255.0"),
                                               QStringLiteral("198.18.0.1"), QStringLiteral("198.18.0.1")};
    IpcModifyBatch batch(lan.service);
    QSignalSpy finished(&batch, &IpcModifyBatch::finished);
    ASSERT_TRUE(
        batch.start(IpcModifyRequest::buildAll(AddressPlan::fromForm(macs(0, 4), settings, false), login)));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return finished.size() == 1; }, 10000));
    const auto outcomes = batch.outcomes();
    EXPECT_EQ(outcomes.value(SimLanChild::cameraMac(0)).message,
              QStringLiteral("Ip network segment conflicts with the wiFi module."));
    EXPECT_EQ(outcomes.value(SimLanChild::cameraMac(1)).message,
              QStringLiteral("Please configure the two network ports on different subnets."));
    EXPECT_EQ(
        outcomes.value(SimLanChild::cameraMac(2)).message,
        QStringLiteral("Fail to modify IP, port, netmask, gateway, DNS. Username or password is incorrect."));
    EXPECT_EQ(outcomes.value(SimLanChild::cameraMac(3)).message,
              QStringLiteral("is not activated, please activate the camera first."));
    // The second argument of finished is 4 here, where all four are refused. The next test sees 50
    // in the first argument when all fifty succeed.
    EXPECT_EQ(finished[0][1].toInt(), 4);
}

TEST(ModifyOnLan, FiftyCamerasGetConsecutiveAddresses)
{
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 50; ++i)
            cameras.append(SimLanChild::camera(i, true, QStringLiteral("Secret-123")));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    Lan lan;
    ASSERT_TRUE(lan.found(50));
    const NetworkInputRules::Credentials login{QStringLiteral("admin"), QStringLiteral("Secret-123")};
    const NetworkInputRules::Settings settings{QStringLiteral("lobby"),      QStringLiteral("198.18.0.200"),
                                               QStringLiteral("8080"),       QStringLiteral("255.255.255.0"),
                                               QStringLiteral("198.18.0.1"), QStringLiteral("198.18.0.1")};
    // The form is checked first, so a bad form fails here rather than as a short plan.
    ASSERT_TRUE(NetworkInputRules::check(login, settings).ok());
    QString refusal;
    // Addresses are consecutive from the form's address, so camera i gets 198.18.0.(200 + i) and
    // camera 49 gets .249. When the plan is refused, refusal holds the reason that is printed on
    // the size mismatch.
    const QVector<ZvIpcInfo> requests =
        IpcModifyRequest::buildAll(AddressPlan::fromForm(macs(0, 50), settings, false, &refusal), login);
    ASSERT_EQ(requests.size(), 50) << refusal.toStdString();

    IpcModifyBatch batch(lan.service);
    QSignalSpy finished(&batch, &IpcModifyBatch::finished);
    ASSERT_TRUE(batch.start(requests));
    ASSERT_TRUE(SimLanChild::waitFor([&] { return finished.size() == 1; }, 30000));
    EXPECT_EQ(finished[0][0].toInt(), 50);

    // The next search brings the new addresses into the list.
    lan.clock.advance(2000);
    while (lan.service.busyCount() > 0)
        lan.service.countDown();
    ASSERT_EQ(lan.service.refresh(), 0);
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 50; ++i) {
        const QString mac = SimLanChild::cameraMac(i);
        const QString address = QStringLiteral("198.18.0.%1").arg(200 + i);
        EXPECT_EQ(devices.value(mac).value(QLatin1String("ip")).toString(), address);
        EXPECT_EQ(devices.value(mac).value(QLatin1String("httpPort")).toInt(), 8080);
        // List entries change only after the refresh's search answers, so each MAC gets up to 5 s
        // of real time.
        EXPECT_TRUE(SimLanChild::waitFor(
            [&] { return lan.service.lists()->find(mac)->ipv4Address() == address; }, 5000));
    }
}

namespace {

struct CliRun
{
    // Stays -1 when the CLI never starts or does not exit normally, so a crash cannot pass as any
    // expected exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs kestrix-cli from the build's bin directory and writes input, the password line, to its
// stdin. Stdin is then closed so the CLI sees end of input instead of waiting, and the whole run
// is capped at 60 s.
CliRun runCli(const QStringList& args, const QByteArray& input)
{
    QProcess cli;
    cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"), args);
    CliRun result;
    if (!cli.waitForStarted())
        return result;
    cli.write(input);
    cli.closeWriteChannel();
    cli.waitForFinished(60000);
    result.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    result.out = cli.readAllStandardOutput();
    result.err = cli.readAllStandardError();
    return result;
}

} // namespace

TEST(CliOnLan, ActivatesAndReaddressesFromAPlan)
{
    if (!SimLanChild::inside()) {
        QJsonArray cameras;
        for (int i = 0; i < 4; ++i)
            cameras.append(SimLanChild::camera(i, false, QString()));
        SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);
        return;
    }
    // Uses only the first program-side adapter.
    const QStringList lan{QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
                          QStringLiteral("--wait"), QStringLiteral("2")};
    // The password comes from stdin. With --json the reply carries a "succeeded" count, which must
    // cover all four inactive cameras.
    const CliRun activate = runCli(
        QStringList{QStringLiteral("activate"), QStringLiteral("--all-inactive"), QStringLiteral("--json")} +
            lan,
        "Kestrix-2024\n");
    ASSERT_EQ(activate.exitCode, 0) << activate.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(activate.out).object().value(QLatin1String("succeeded")).toInt(), 4);

    QTemporaryDir dir;
    // Lines end in CRLF and each name is quoted with a comma inside, so the plan is read as CSV
    // with quoting. MACs are written in lower case, although the devices are checked by upper-case
    // keys.
    QByteArray plan = "mac,name,ip,netmask,gateway,dns,port\r\n";
    for (int i = 0; i < 4; ++i)
        plan += QStringLiteral("%1,\"Gate, %2\",198.18.0.%3,255.255.255.0,198.18.0.1,198.18.0.1,80\r\n")
                    .arg(SimLanChild::cameraMac(i).toLower())
                    .arg(i)
                    .arg(60 + i)
                    .toUtf8();
    const QString planPath = dir.filePath(QStringLiteral("plan.csv"));
    ASSERT_TRUE(TestSupport::writeFile(planPath, plan));
    const QString badPath = dir.filePath(QStringLiteral("bad.csv"));
    // The bad copy changes every netmask to one that is refused. The CLI must exit 1 with "Invalid
    // Netmask." and leave camera 0 at its fleet address 198.18.0.(100 + 0).
    ASSERT_TRUE(TestSupport::writeFile(badPath, QByteArray(plan).replace("255.255.255.0", "255.0.255.0")));

    const CliRun refused = runCli(
        QStringList{QStringLiteral("modify"), QStringLiteral("--plan"), badPath} + lan, "Kestrix-2024\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Invalid Netmask.")) << refused.err.toStdString();
    EXPECT_EQ(SimLanChild::devices().value(SimLanChild::cameraMac(0)).value(QLatin1String("ip")).toString(),
              QStringLiteral("198.18.0.100"))
        << "a refused plan sends nothing";

    const CliRun modify = runCli(
        QStringList{QStringLiteral("modify"), QStringLiteral("--plan"), planPath} + lan, "Kestrix-2024\n");
    ASSERT_EQ(modify.exitCode, 0) << modify.out.toStdString() << modify.err.toStdString();
    // One "  ok" line per camera, four in all.
    EXPECT_EQ(modify.out.count("  ok\n"), 4) << modify.out.toStdString();
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 4; ++i) {
        const QJsonObject device = devices.value(SimLanChild::cameraMac(i));
        EXPECT_EQ(device.value(QLatin1String("ip")).toString(), QStringLiteral("198.18.0.%1").arg(60 + i));
        EXPECT_EQ(device.value(QLatin1String("name")).toString(), QStringLiteral("Gate, %1").arg(i));
        // The modify left the password set by the activate above unchanged.
        EXPECT_EQ(device.value(QLatin1String("password")).toString(), QStringLiteral("Kestrix-2024"));
    }
    // --plan without a value and with empty stdin must exit 2, apart from the exit 1 of a refused
    // plan.
    EXPECT_EQ(runCli({QStringLiteral("modify"), QStringLiteral("--plan")}, {}).exitCode, 2);
}
