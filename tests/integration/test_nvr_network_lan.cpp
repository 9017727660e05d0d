// Recorder readdressing and status against simulated recorders on a LAN of network namespaces: the
// command line moves a recorder and it answers at its new address, refuses an address another recorder
// holds, and reads each recorder's login, uptime and cameras (also through the client library); the
// network page asks before moving a recorder onto an address that answers.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "discovery/DiscoveryService.h"
#include "nvr/ui/NvrMainPanel.h"
#include "nvr/ui/NvrNetworkPanel.h"
#include "sdk/ZvNvrSdk.h"
#include "sdk/ZvNvrSdkRecorder.h"
#include "widgets/ui/DeviceTable.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Time limit, in milliseconds, for each test's run inside the simulated LAN (two minutes), passed
// to runInside.
constexpr int kChildTimeoutMs = 120000;
// Recorders 0 to 2 get this password, and the CLI reads it on standard input. Recorder 3 gets
// Other-999, so its login is refused.
const QString kPassword = QStringLiteral("Secret-123");

QString recorderMac(int index)
{
    // Formats index plus one as two zero-padded decimal digits, so index 0 gives
    // "AA:BB:CC:03:00:01" and index 4 gives "AA:BB:CC:03:00:05". The lookups below use this
    // uppercase form.
    return QStringLiteral("AA:BB:CC:03:00:%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// .160 answers the library with 8 cameras of which 5 are connected; .161 the same, but only through
// the client library; .162 refuses both; .163 has another password.
QByteArray recorderFleet()
{
    // Indexed by recorder. The fourth object is empty, so recorder 3 differs from a plain recorder
    // only by the password given to it below.
    const QJsonObject http[] = {
        {{QStringLiteral("cameraCount"), 8}, {QStringLiteral("connectedCount"), 5}},
        {{QStringLiteral("loginRefused"), true},
         {QStringLiteral("cameraCount"), 8},
         {QStringLiteral("connectedCount"), 5}},
        {{QStringLiteral("loginRefused"), true}, {QStringLiteral("sdkInitCode"), 6}},
        {},
    };
    QJsonArray devices;
    for (int i = 0; i < 4; ++i) {
        QJsonObject recorder =
            SimLanChild::camera(60 + i, true, i == 3 ? QStringLiteral("Other-999") : kPassword);
        recorder.insert(QStringLiteral("type"), QStringLiteral("NVR"));
        // The simulator gets the lowercase MAC. The CLI output and SimLanChild::devices() are both
        // looked up by the uppercase form, so they must report it that way.
        recorder.insert(QStringLiteral("mac"), recorderMac(i).toLower());
        recorder.insert(QStringLiteral("model"), QStringLiteral("KX-N1608"));
        recorder.insert(QStringLiteral("http"), http[i]);
        devices.append(recorder);
    }
    return SimLanChild::fleet(devices);
}

// The same four and a fifth recorder, not activated yet.
QByteArray fleetWithNewRecorder()
{
    // Reparses the existing fleet and appends to its devices array, so the first four recorders
    // stay identical to recorderFleet().
    QJsonObject fleet = QJsonDocument::fromJson(recorderFleet()).object();
    QJsonArray devices = fleet.value(QLatin1String("devices")).toArray();
    // Not activated and without a password, model or http block. Index 4 gives the MAC ending in
    // 05.
    QJsonObject recorder = SimLanChild::camera(64, false, QString());
    recorder.insert(QStringLiteral("type"), QStringLiteral("NVR"));
    recorder.insert(QStringLiteral("mac"), recorderMac(4).toLower());
    devices.append(recorder);
    return SimLanChild::fleet(devices);
}

TestSupport::ProgramRun cli(const QStringList& args)
{
    // Prepends the "nvr" command and feeds the password plus a newline on standard input, once per
    // run.
    return TestSupport::runProgram(QStringLiteral("kestrix-cli"), QStringList{QStringLiteral("nvr")} + args,
                                   kPassword.toUtf8() + "\n");
}

QStringList moveTo(int index, const QString& ip)
{
    // --json makes the output parseable. The fixed netmask, gateway, DNS, port and name "lobby"
    // are what the modify test checks afterwards in the simulator.
    return {QStringLiteral("modify"),
            QStringLiteral("--mac"),
            recorderMac(index),
            QStringLiteral("--ip"),
            ip,
            QStringLiteral("--netmask"),
            QStringLiteral("255.255.255.0"),
            QStringLiteral("--gateway"),
            QStringLiteral("198.18.0.1"),
            QStringLiteral("--dns"),
            QStringLiteral("198.18.0.1"),
            QStringLiteral("--port"),
            QStringLiteral("80"),
            QStringLiteral("--name"),
            QStringLiteral("lobby"),
            QStringLiteral("--wait"),
            QStringLiteral("3"),
            QStringLiteral("--json")};
}

TEST(NvrNetworkLan, CliStatusReadsLoginUptimeAndCameras)
{
    // Outside the LAN, the test only starts the child run with this fleet and returns. The
    // assertions below run inside.
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    const TestSupport::ProgramRun run = cli(
        {QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--wait"), QStringLiteral("3")});
    // Recorders 2 and 3 cannot log in. Elsewhere in this file, a run with any failed recorder also
    // exits 1.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // Keyed by MAC, so the checks do not depend on the order the CLI lists recorders. Duplicate
    // MACs would collapse and fail the size check.
    QHash<QString, QJsonObject> byMac;
    for (const QJsonValue& value :
         QJsonDocument::fromJson(run.out).object().value(QLatin1String("recorders")).toArray())
        byMac.insert(value.toObject().value(QLatin1String("mac")).toString(), value.toObject());
    ASSERT_EQ(byMac.size(), 4) << run.out.toStdString();
    struct Expected
    {
        bool login;
        const char* status;
        int cameras;
        int connected;
    };
    // Rows follow recorder index. Recorder 1 is set with loginRefused yet must report the same 8
    // and 5 as recorder 0. The texts for 2 and 3 are compared verbatim, spelling included.
    const Expected expected[] = {{true, "camera: 8 connected: 5", 8, 5},
                                 {true, "camera: 8 connected: 5", 8, 5},
                                 {false, "SDK Version too Low", 0, 0},
                                 {false, "invalid usename or password", 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject r = byMac.value(recorderMac(i));
        EXPECT_EQ(r.value(QLatin1String("login")).toBool(), expected[i].login) << i;
        EXPECT_EQ(r.value(QLatin1String("status")).toString(), QLatin1String(expected[i].status)) << i;
        EXPECT_EQ(r.value(QLatin1String("cameras")).toInt(), expected[i].cameras) << i;
        EXPECT_EQ(r.value(QLatin1String("connected")).toInt(), expected[i].connected) << i;
        // Uptime is present exactly for the recorders whose login succeeded.
        EXPECT_EQ(r.value(QLatin1String("uptime")).toString().isEmpty(), !expected[i].login) << i;
    }
}

TEST(NvrNetworkLan, CliModifyMovesARecorderThatThenAnswersThere)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    // Recorder 2 holds .162, so moving recorder 1 there must fail. The check further down confirms
    // recorder 1 stays at .161.
    const TestSupport::ProgramRun held = cli(moveTo(1, QStringLiteral("198.18.0.162")));
    EXPECT_EQ(held.exitCode, 1) << held.out.toStdString();

    // .170 is held by no recorder, so this move must succeed.
    const TestSupport::ProgramRun moved = cli(moveTo(0, QStringLiteral("198.18.0.170")));
    ASSERT_EQ(moved.exitCode, 0) << moved.out.toStdString() << moved.err.toStdString();
    // The summary is compared with its exact spacing.
    EXPECT_EQ(QJsonDocument::fromJson(moved.out).object().value(QLatin1String("summary")).toString(),
              QStringLiteral("Total: 1   Success: 1  Fail: 0"));

    // Reads the simulator's own state, so these checks see what the recorder now holds rather than
    // what the CLI reported.
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    EXPECT_EQ(devices.value(recorderMac(0)).value(QLatin1String("ip")).toString(),
              QStringLiteral("198.18.0.170"));
    EXPECT_EQ(devices.value(recorderMac(0)).value(QLatin1String("name")).toString(), QStringLiteral("lobby"));
    EXPECT_EQ(devices.value(recorderMac(1)).value(QLatin1String("ip")).toString(),
              QStringLiteral("198.18.0.161"));

    // A plan of two rows: the first recorder moves, the second refuses the login (another password).
    QTemporaryDir dir;
    // Column order follows the header. Recorder 2's row leaves the name empty, and recorder 3's
    // row asks for "hall".
    const QString plan = dir.filePath(QStringLiteral("plan.csv"));
    ASSERT_TRUE(TestSupport::writeFile(
        plan, "mac,name,ip,netmask,gateway,dns,port\n" + recorderMac(2).toUtf8() +
                  ",,198.18.0.172,255.255.255.0,198.18.0.1,198.18.0.1,80\n" + recorderMac(3).toUtf8() +
                  ",hall,198.18.0.173,255.255.255.0,198.18.0.1,198.18.0.1,80\n"));
    const TestSupport::ProgramRun planned =
        cli({QStringLiteral("modify"), QStringLiteral("--plan"), plan, QStringLiteral("--wait"),
             QStringLiteral("3"), QStringLiteral("--json")});
    // One of the two rows fails, which gives exit code 1 although recorder 2 moved.
    EXPECT_EQ(planned.exitCode, 1) << planned.out.toStdString() << planned.err.toStdString();
    const QJsonArray results =
        QJsonDocument::fromJson(planned.out).object().value(QLatin1String("results")).toArray();
    // One result per plan row, the failed row included.
    ASSERT_EQ(results.size(), 2) << planned.out.toStdString();
    const QHash<QString, QJsonObject> afterPlan = SimLanChild::devices();
    EXPECT_EQ(afterPlan.value(recorderMac(2)).value(QLatin1String("ip")).toString(),
              QStringLiteral("198.18.0.172"));
    EXPECT_EQ(afterPlan.value(recorderMac(2)).value(QLatin1String("name")).toString(),
              QStringLiteral("cam62"))
        << "an empty name keeps the recorder's own";
    // Recorder 3 has another password, so its move is refused and it stays at .163.
    EXPECT_EQ(afterPlan.value(recorderMac(3)).value(QLatin1String("ip")).toString(),
              QStringLiteral("198.18.0.163"));

    // The library must be initialised before any Login call.
    ASSERT_EQ(Zv_Nvr_Sdk_Init(), 0);
    const QByteArray password = kPassword.toUtf8();
    int handle = -1;
    // Retries for up to 5 s because recorder 0 may not answer at .170 at once. The lambda keeps
    // the last handle, so a timeout shows up as a failed EXPECT_GE with the library's last error.
    SimLanChild::waitFor(
        [&] {
            handle = Zv_Nvr_Sdk_Login("198.18.0.170", "198.18.0.170", 80, "admin", password.constData());
            return handle >= 0;
        },
        5000);
    EXPECT_GE(handle, 0) << Zv_Nvr_Sdk_GetLastError();
}

TEST(NvrNetworkLan, PageAsksBeforeMovingOntoAnAddressThatAnswers)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    NvrMainPanel panel(nullptr, nullptr, nullptr, &Clock::system());
    // Messages are discarded. This test watches only the prompts.
    panel.setMessageSink([](const QString&, const QString&, bool) {});
    panel.on_passwordChanged(kPassword);
    NvrNetworkPanel* page = panel.networkPanel();
    QStringList asked;
    // Records every prompt text. It answers yes to everything except a question about an IP
    // conflict, so the conflict question is declined.
    page->setPrompt([&](bool question, const QString&, const QString& text) {
        asked << text;
        return !question || !text.contains(QLatin1String("IP conflict"));
    });
    panel.on_refresh();
    // The refresh must list all four recorders before a row can be checked by key.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return page->table()->modelCount() == 4; }, 10000));
    page->table()->setRowCheckState(page->table()->rowOfKey(recorderMac(0)), Qt::Checked);
    // Object names of the page's line edits. The address .161 belongs to recorder 1, which
    // answers, so it counts as taken.
    const std::pair<const char*, const char*> values[] = {{"deviceNameLineEdit", "lobby"},
                                                          {"ipLineEdit", "198.18.0.161"},
                                                          {"portLineEdit", "80"},
                                                          {"netmaskLineEdit", "255.255.255.0"},
                                                          {"gatewayLineEdit", "198.18.0.1"},
                                                          {"dnsLineEdit", "198.18.0.1"}};
    for (const auto& [name, value] : values)
        page->findChild<QLineEdit*>(QLatin1String(name))->setText(QLatin1String(value));
    page->on_modifyButton_clicked();
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !asked.isEmpty(); }, 5000));
    // Exactly one prompt: the conflict question, with nothing asked before or after it.
    EXPECT_EQ(asked, QStringList{QStringLiteral("IP conflict detected, continue to modify?")});
    // A condition that never holds turns waitFor into a 500 ms pause. This gives a request time to
    // reach the simulator had one been sent.
    SimLanChild::waitFor([] { return false; }, 500);
    const QJsonObject control =
        SimLanChild::devices().value(recorderMac(0)).value(QLatin1String("control")).toObject();
    // The modify was declined at the prompt, so the simulator's record of network changes for
    // recorder 0 stays empty.
    EXPECT_TRUE(control.value(QLatin1String("network")).toObject().isEmpty()) << "nothing was sent";
}

TEST(NvrNetworkLan, LibraryReadsCamerasTimeAndUsersAndChangesThem)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    ASSERT_EQ(Zv_Nvr_Sdk_Init(), 0);
    const QByteArray password = kPassword.toUtf8();
    // Recorder 0 at .160 accepts the library's login. Per the fleet, it has 8 cameras, 5
    // connected.
    const int handle = Zv_Nvr_Sdk_Login("198.18.0.160", "198.18.0.160", 80, "admin", password.constData());
    ASSERT_GE(handle, 0) << Zv_Nvr_Sdk_GetLastError();

    // Buffer sized to the library's maximum. count goes in as the room available and comes back as
    // the number of entries filled.
    std::vector<Zv_Nvr_IpcEntry> cameras(kZvNvrMaxIpcEntries);
    int count = int(cameras.size());
    ASSERT_EQ(Zv_Nvr_Sdk_GetIpcList(handle, cameras.data(), &count), 0);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(std::count_if(cameras.begin(), cameras.begin() + count,
                            [](const Zv_Nvr_IpcEntry& e) { return e.state == kZvNvrIpcConnected; }),
              5);
    // Room for only 3 of the 8 cameras: the call still returns 0, and the count comes back capped
    // at the room.
    int room = 3;
    ASSERT_EQ(Zv_Nvr_Sdk_GetIpcList(handle, cameras.data(), &room), 0);
    EXPECT_EQ(room, 3) << "never more than the room given";

    // Value-initialised, so unset fields are zero. zone is a character array that strcpy fills, so
    // the name must fit in it.
    Zv_Nvr_SystemTime time{};
    time.year = 2026;
    time.month = 12;
    time.day = 13;
    time.hour = 5;
    time.minute = 6;
    time.second = 7;
    std::strcpy(time.zone, "Europe/Berlin");
    // Written and read back through the simulator. Matching minute and zone show the round trip
    // kept them.
    ASSERT_EQ(Zv_Nvr_Sdk_SetSystemTime(handle, &time), 0);
    Zv_Nvr_SystemTime read{};
    ASSERT_EQ(Zv_Nvr_Sdk_GetSystemTime(handle, &read), 0);
    EXPECT_EQ(read.minute, 6);
    EXPECT_STREQ(read.zone, "Europe/Berlin");

    Zv_Nvr_UserList users{};
    ASSERT_EQ(Zv_Nvr_Sdk_GetUsers(handle, &users), 0);
    // The recorder starts with only the admin user.
    ASSERT_EQ(users.count, 1);
    EXPECT_STREQ(users.users[0].name, "admin");
    Zv_Nvr_User admin{};
    std::strcpy(admin.name, "admin");
    std::strcpy(admin.password, "Changed-456");
    admin.enabled = 1;
    // Changes admin's password. The old password must then fail with the credentials error, and
    // the new one must log in.
    ASSERT_EQ(Zv_Nvr_Sdk_SetUser(handle, &admin), 0);
    EXPECT_EQ(Zv_Nvr_Sdk_Login("198.18.0.160", "198.18.0.160", 80, "admin", password.constData()), -1);
    EXPECT_EQ(Zv_Nvr_Sdk_GetLastError(), kZvNvrErrorCredentials);
    EXPECT_GE(Zv_Nvr_Sdk_Login("198.18.0.160", "198.18.0.160", 80, "admin", "Changed-456"), 0);
}

TEST(NvrNetworkLan, PageActivatesANewRecorder)
{
    if (!SimLanChild::inside()) {
        // Runs on the fleet with the fifth recorder, not yet activated.
        SimLanChild::runInside(fleetWithNewRecorder(), kChildTimeoutMs);
        return;
    }
    // Started before the panel uses it and stopped at the end of the test. The panel gets it here,
    // so the table can list the new recorder.
    DiscoveryService discovery;
    discovery.start();
    NvrMainPanel panel(nullptr, &discovery, nullptr, &Clock::system());
    QStringList messages;
    panel.setMessageSink([&](const QString&, const QString& text, bool) { messages << text; });
    // Fixed activation password. The simulator must hold it afterwards.
    panel.setActivationPasswordPrompt([] { return QStringLiteral("Kx-Secret-2027"); });
    panel.on_passwordChanged(kPassword);
    NvrNetworkPanel* page = panel.networkPanel();
    QStringList asked;
    page->setPrompt([&](bool, const QString&, const QString& text) {
        asked << text;
        return true;
    });
    const QString mac = recorderMac(4);
    // Column 3 of the row keyed by MAC holds the status text compared below.
    const auto status = [&] { return page->table()->cellText(mac, 3); };
    panel.on_refresh();
    // Allows up to 15 s for the search to show the new recorder as Inactive.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return status() == QLatin1String("Inactive"); }, 15000))
        << status().toStdString();

    // Activating the already active recorder 0 only shows the refusal prompt. Unchecking it again
    // leaves the new recorder as the only row selected for the real activation.
    page->table()->setRowCheckState(page->table()->rowOfKey(recorderMac(0)), Qt::Checked);
    page->on_activateBtnClicked();
    EXPECT_EQ(asked, QStringList{QStringLiteral("The activated Camera is not allowed to reactivate.")});
    page->table()->setRowCheckState(page->table()->rowOfKey(recorderMac(0)), Qt::Unchecked);

    asked.clear();
    page->table()->setRowCheckState(page->table()->rowOfKey(mac), Qt::Checked);
    page->on_activateBtnClicked();
    // The only prompt for the new recorder is the PoE notice. The prompt callback returns true, so
    // activation goes on.
    EXPECT_EQ(asked, QStringList{
                         QStringLiteral("The NVR password will also be used to activate the PoE channels.")});
    // The activation summary arrives through the message sink. Up to 20 s is allowed for it.
    ASSERT_TRUE(SimLanChild::waitFor([&] { return !messages.isEmpty(); }, 20000));
    EXPECT_EQ(messages.last(), QStringLiteral("Total Activation: 1   Success: 1  Fail: 0"));
    // A search answer sent just before the activation may still arrive after it; the row settles on
    // the recorder's new state with the next answer.
    EXPECT_TRUE(SimLanChild::waitFor([&] { return status() == QLatin1String("active"); }, 5000))
        << status().toStdString();
    // The simulator confirms the recorder is active and holds the password the prompt returned.
    const QJsonObject device = SimLanChild::devices().value(mac);
    EXPECT_TRUE(device.value(QLatin1String("active")).toBool());
    EXPECT_EQ(device.value(QLatin1String("password")).toString(), QStringLiteral("Kx-Secret-2027"));
    discovery.stop();
}

} // namespace
