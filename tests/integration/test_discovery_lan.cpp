// Discovery against simulated devices on a LAN of network namespaces: the search engines, the camera
// lists, the requests and kestrix-cli search, all with the real programs.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"
#include "discovery/records/ZvIpcInfoEx.h"
#include "discovery/records/ZvMac.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

namespace {

// Limit in milliseconds handed to SimLanChild::runInside by each test here; 120000 ms is two
// minutes.
constexpr int kChildTimeoutMs = 120000;

// Runs the Qt event loop in 20 ms slices between checks so that queued signals and timers of the
// service are delivered; the final check means a condition met just at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Keeps the event loop running for ms milliseconds, since the condition never becomes true.
void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

// Seed 7 makes the generator produce the same fleet on every run; if it fails or takes longer than
// 30 s, the returned output is empty or cut short.
QByteArray generatedFleet(int cameras, int nvrs)
{
    QProcess generator;
    generator.start(TestSupport::binDir() + QStringLiteral("/kestrix-devsim"),
                    {QStringLiteral("--generate-fleet"), QStringLiteral("--cameras"),
                     QString::number(cameras), QStringLiteral("--nvrs"), QString::number(nvrs),
                     QStringLiteral("--seed"), QStringLiteral("7")});
    generator.waitForFinished(30000);
    return generator.readAllStandardOutput();
}

// The fleet the simulator runs, by upper-case MAC.
QHash<QString, QJsonObject> fleetDevices()
{
    // The fleet file the simulator runs, named by SIMLAN_FLEET; if it cannot be opened, readAll
    // gives nothing and the hash comes back empty.
    QFile file(qEnvironmentVariable("SIMLAN_FLEET"));
    file.open(QIODevice::ReadOnly);
    QHash<QString, QJsonObject> devices;
    const QJsonArray list =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("devices")).toArray();
    for (const QJsonValue& device : list)
        devices.insert(device.toObject().value(QLatin1String("mac")).toString().toUpper(), device.toObject());
    return devices;
}

// A 2-second search in JSON mode; failures are only EXPECTs, so the test goes on with whatever
// array could be parsed, empty on bad output.
QJsonArray cliSearch(const QStringList& options)
{
    QProcess cli;
    cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
              QStringList{QStringLiteral("search"), QStringLiteral("--seconds"), QStringLiteral("2"),
                          QStringLiteral("--json")} +
                  options);
    EXPECT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
}

// A set, so list order is ignored and a MAC listed twice counts once.
QSet<QString> macsOf(const QJsonArray& devices)
{
    QSet<QString> macs;
    for (const QJsonValue& device : devices)
        macs.insert(device.toObject().value(QLatin1String("mac")).toString());
    return macs;
}

// Raw modify record with a fixed netmask, gateway and DNS on 198.18.0.x; the name "moved" is
// checked after the next search, and the password must match the one the cameras were created
// with.
ZvIpcInfo modifyTarget(const QString& mac, const QString& newAddress)
{
    ZvIpcInfo target;
    ZvMac::fromColonText(mac, target.mac);
    ZvText::copy(target.ipv4Address, newAddress);
    target.httpPort = 80;
    ZvText::copy(target.subnetMask, QStringLiteral("255.255.255.0"));
    ZvText::copy(target.gateway, QStringLiteral("198.18.0.1"));
    ZvText::copy(target.dns, QStringLiteral("198.18.0.1"));
    ZvText::copy(target.deviceName, QStringLiteral("moved"));
    ZvText::copy(target.userName, QStringLiteral("admin"));
    ZvText::copy(target.password, QStringLiteral("Admin12345"));
    return target;
}

} // namespace

// Raw and UDP answers of one device, seen through two adapters on one segment, make one item; every
// device of the fleet is announced exactly once after one search.
TEST(DiscoveryLan, EveryDeviceOfTwoHundredAppearsOnce)
{
    if (!SimLanChild::inside())
        return SimLanChild::runInside(generatedFleet(180, 20), kChildTimeoutMs,
                                      {QStringLiteral("--adapters"), QStringLiteral("2")});

    const QHash<QString, QJsonObject> fleet = fleetDevices();
    DiscoveryService service;
    service.setAdapterNames(SimLanChild::adapters());
    QHash<QString, int> inserted;
    QSet<QString> nvrs;
    // Counts insertions per MAC, so any value above 1 marks a device listed twice.
    QObject::connect(service.lists(), &IpcDeviceLists::insertIpcItems, [&](const QList<ZvIpcInfoEx*>& items) {
        for (ZvIpcInfoEx* item : items)
            ++inserted[item->mac()];
    });
    // Recorders arrive through nvrFound rather than the camera lists, so they are counted on their
    // own, by normalized MAC.
    QObject::connect(&service, &DiscoveryService::nvrFound,
                     [&](const ZvNvrCtrl& nvr) { nvrs.insert(ZvMac::normalized(nvr.mac())); });
    service.start();
    ASSERT_EQ(service.engineCount(), 2);
    EXPECT_TRUE(waitFor([&] { return inserted.size() == 180 && nvrs.size() == 20; }, 10000));
    spin(1600); // one more flush: a late duplicate would show here
    service.stop();

    EXPECT_EQ(inserted.size(), 180);
    // The list size must equal the number of distinct MACs inserted, with no extra items that
    // bypassed the signal.
    EXPECT_EQ(service.lists()->count(), 180);
    for (auto it = inserted.cbegin(); it != inserted.cend(); ++it) {
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        // Only devices of type IPC may enter the camera lists.
        EXPECT_EQ(fleet.value(it.key()).value(QLatin1String("type")).toString(), QLatin1String("IPC"));
    }
    EXPECT_EQ(nvrs.size(), 20);
}

// The listing of kestrix-cli search, and the filtered list in both filter modes.
TEST(DiscoveryLan, CliListsEveryDeviceAndFiltersBySubnetAndActivation)
{
    if (!SimLanChild::inside())
        return SimLanChild::runInside(generatedFleet(40, 4), kChildTimeoutMs);

    const QHash<QString, QJsonObject> fleet = fleetDevices();
    const QJsonArray all = cliSearch({});
    // Every fleet device, recorders included, must be listed; the fleet lookup below only works if
    // the listed MACs are upper case.
    ASSERT_EQ(all.size(), fleet.size());
    for (const QJsonValue& value : all) {
        const QJsonObject found = value.toObject();
        const QJsonObject device = fleet.value(found.value(QLatin1String("mac")).toString());
        EXPECT_EQ(found.value(QLatin1String("type")), device.value(QLatin1String("type")));
        EXPECT_EQ(found.value(QLatin1String("ip")), device.value(QLatin1String("ip")));
        EXPECT_EQ(found.value(QLatin1String("active")), device.value(QLatin1String("active")));
        EXPECT_EQ(found.value(QLatin1String("model")), device.value(QLatin1String("model")));
        EXPECT_EQ(found.value(QLatin1String("firmware")), device.value(QLatin1String("firmware")));
        EXPECT_EQ(found.value(QLatin1String("name")), device.value(QLatin1String("name")));
        // The program reports the port as "port", while the fleet file calls it "httpPort".
        EXPECT_EQ(found.value(QLatin1String("port")), device.value(QLatin1String("httpPort")));
    }

    // localActive holds the active cameras addressed in 198.18.0.x; active holds every active
    // camera.
    QSet<QString> localActive;
    QSet<QString> active;
    for (const QJsonObject& device : fleet) {
        if (device.value(QLatin1String("type")).toString() != QLatin1String("IPC") ||
            !device.value(QLatin1String("active")).toBool())
            continue;
        const QString mac = device.value(QLatin1String("mac")).toString().toUpper();
        active.insert(mac);
        if (device.value(QLatin1String("ip")).toString().startsWith(QLatin1String("198.18.0.")))
            localActive.insert(mac);
    }
    // The generated fleet needs both a local active camera and an active one elsewhere, or the two
    // filter modes below could not be told apart.
    ASSERT_FALSE(localActive.isEmpty());
    ASSERT_NE(localActive, active);
    // The default filter mode keeps only the local active cameras, while mode 1 keeps every active
    // camera.
    EXPECT_EQ(macsOf(cliSearch({QStringLiteral("--filtered")})), localActive);
    EXPECT_EQ(macsOf(cliSearch(
                  {QStringLiteral("--filtered"), QStringLiteral("--filter-mode"), QStringLiteral("1")})),
              active);
}

// A host floods the LAN with search answers from fresh MACs: the listing stops at the configured limit,
// keeps every real device and says how many answers it dropped.
TEST(DiscoveryLan, FloodOfFreshMacsStopsAtTheListLimit)
{
    if (!SimLanChild::inside())
        return SimLanChild::runInside(generatedFleet(20, 2), kChildTimeoutMs,
                                      {QStringLiteral("--flood"), QStringLiteral("3000")});

    // Caps the device lists at 1000 through the config file in the program's home directory, far
    // below the 3000 flood answers.
    ASSERT_TRUE(TestSupport::writeFile(qEnvironmentVariable("KESTRIX_HOME") + QStringLiteral("/config.cfg"),
                                       "[Discovery]\nMAXDEVICES=1000\n"));
    QProcess cli;
    cli.start(TestSupport::binDir() + QStringLiteral("/kestrix-cli"),
              {QStringLiteral("search"), QStringLiteral("--seconds"), QStringLiteral("2"),
               QStringLiteral("--json")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0);
    const QJsonArray listed = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
    int cameras = 0;
    for (const QJsonValue& device : listed)
        cameras += device.toObject().value(QLatin1String("type")).toString() == QLatin1String("IPC") ? 1 : 0;
    // Exactly 1000 cameras means the list filled to its limit and no further.
    EXPECT_EQ(cameras, 1000);
    const QSet<QString> found = macsOf(listed);
    for (const QString& mac : fleetDevices().keys())
        EXPECT_TRUE(found.contains(mac)) << mac.toStdString();
    EXPECT_TRUE(cli.readAllStandardError().contains("the device lists were full (1000 devices each)"));
}

// A camera readdressed by raw command 2 answers with success, and the next search brings its new
// address into the list.
TEST(DiscoveryLan, ModifiedCameraAnswersAndReappearsWithItsNewAddress)
{
    QJsonArray cameras{SimLanChild::camera(1, true, QStringLiteral("Admin12345")),
                       SimLanChild::camera(2, true, QStringLiteral("Admin12345"))};
    if (!SimLanChild::inside())
        return SimLanChild::runInside(SimLanChild::fleet(cameras), kChildTimeoutMs);

    const QString mac = SimLanChild::cameraMac(1);
    DiscoveryService service;
    service.setAdapterNames(SimLanChild::adapters());
    // Both spies are attached before start, so no answer or success signal can be missed.
    QSignalSpy answered(&service, &DiscoveryService::ipcModifyAnswered);
    QSignalSpy succeeded(&service, &DiscoveryService::sig_modifyIpcSuccess);
    service.start();
    // The camera must be in the list before the modification is sent.
    ASSERT_TRUE(waitFor([&] { return service.lists()->find(mac) != nullptr; }, 5000));

    ASSERT_EQ(service.modifyIpc(modifyTarget(mac, QStringLiteral("198.18.0.201"))), 0);
    ASSERT_TRUE(waitFor([&] { return answered.count() > 0; }, 5000));
    // A result of 0 is what this test expects for the success answer.
    EXPECT_EQ(answered.at(0).at(0).value<ZvspCameraEvent>().record.result, 0);
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0).at(0).toString(), mac);
    EXPECT_EQ(SimLanChild::devices().value(mac).value(QLatin1String("ip")).toString(),
              QLatin1String("198.18.0.201"));

    // The next search, after the one-second rule and the busy counter allow it.
    spin(1100);
    for (int i = 0; i < 4; ++i)
        service.countDown();
    // Attached after the modification, so only updates caused by the new search are seen.
    QSignalSpy updated(service.lists(), &IpcDeviceLists::updateIpcItem);
    ASSERT_EQ(service.refresh(), 0);
    // Scans every update seen so far for the modified camera carrying its new address.
    const auto searchedAgain = [&] {
        for (const QList<QVariant>& signal : qAsConst(updated)) {
            const auto* item = signal.at(0).value<ZvIpcInfoEx*>();
            if (item->mac() == mac && item->ipv4Address() == QLatin1String("198.18.0.201"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(searchedAgain, 5000));
    EXPECT_EQ(service.lists()->find(mac)->deviceName(), QLatin1String("moved"));
    // A short wait for stray answers: the new search must not produce a second modify answer.
    spin(200);
    EXPECT_EQ(answered.count(), 1);
    service.stop();
}

// A modification sent on two adapters to a camera that never answers ends in one time-out event, 15 s
// after it was sent on the engines' clock.
TEST(DiscoveryLan, SilentCameraModifyEndsInOneTimeout)
{
    QJsonObject silent = SimLanChild::camera(3, true, QStringLiteral("Admin12345"));
    silent.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("silent"), true}});
    if (!SimLanChild::inside())
        return SimLanChild::runInside(SimLanChild::fleet({silent}), kChildTimeoutMs,
                                      {QStringLiteral("--adapters"), QStringLiteral("2")});

    // The service's timers run on this manual clock, so the 15-second time-out is reached only
    // through advance.
    ManualClock clock;
    DiscoveryService service(clock, 0);
    service.setAdapterNames(SimLanChild::adapters());
    QSignalSpy answered(&service, &DiscoveryService::ipcModifyAnswered);
    service.start();
    ASSERT_EQ(service.engineCount(), 2);
    ASSERT_EQ(service.modifyIpc(modifyTarget(SimLanChild::cameraMac(3), QStringLiteral("198.18.0.202"))), 0);
    // 14999 ms is one millisecond short of the time-out, so no event may arrive yet.
    clock.advance(14999);
    spin(500); // ten rounds of the pending checkers
    EXPECT_EQ(answered.count(), 0);
    // Reaching exactly 15000 ms must fire the time-out.
    clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return answered.count() > 0; }, 5000));
    // Far past the time-out, there must still be only one event although the modification went out
    // on two adapters.
    clock.advance(20000);
    spin(500);
    ASSERT_EQ(answered.count(), 1);
    const ZvspCameraEvent timeout = answered.at(0).at(0).value<ZvspCameraEvent>();
    EXPECT_EQ(timeout.event, ZvspEvent::RawModify);
    EXPECT_EQ(timeout.record.result, 1);
    EXPECT_EQ(DiscoveryService::modifyFailureText(timeout.record, true),
              QLatin1String("Fail to modify IP, port, netmask, gateway, DNS. connection timed out."));
    service.stop();
}

// Stopping joins every thread of every engine promptly, also with nothing arriving.
TEST(DiscoveryLan, StopJoinsAllThreadsQuickly)
{
    if (!SimLanChild::inside())
        return SimLanChild::runInside(generatedFleet(10, 1), kChildTimeoutMs,
                                      {QStringLiteral("--adapters"), QStringLiteral("4")});

    // Four adapters and a second of searching before stop; all threads must then be joined in
    // under a second.
    DiscoveryService service;
    service.setAdapterNames(SimLanChild::adapters());
    service.start();
    ASSERT_EQ(service.engineCount(), 4);
    spin(1000);
    QElapsedTimer stopping;
    stopping.start();
    service.stop();
    EXPECT_LT(stopping.elapsed(), 1000);
}
