// The recorder control protocol against simulated recorders on a LAN of network namespaces: a search,
// then reboot and time setting of four recorders by MAC, confirmed by what the recorders applied.
#include "SimLanChild.h"
#include "base/Clock.h"
#include "nvr/NvrControlSession.h"
#include "sdk/ZvNvrSdk.h"

#include <QDateTime>
#include <QSet>

namespace {

constexpr int kChildTimeoutMs = 120000;
const QString kPassword = QStringLiteral("Secret-123");

// Upper-case MAC with the last byte set to index plus 1, in two digits: index 2 gives
// AA:BB:CC:02:00:03.
QString recorderMac(int index)
{
    return QStringLiteral("AA:BB:CC:02:00:%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Four recorders; the last one sends every reply twice.
QByteArray recorderFleet()
{
    QJsonArray devices;
    for (int i = 0; i < 4; ++i) {
        QJsonObject recorder = SimLanChild::camera(50 + i, true, kPassword);
        recorder.insert(QStringLiteral("type"), QStringLiteral("NVR"));
        // The fleet stores the MAC in lower case, while every lookup below uses the upper-case
        // form.
        recorder.insert(QStringLiteral("mac"), recorderMac(i).toLower());
        recorder.insert(QStringLiteral("model"), QStringLiteral("KX-N1608"));
        if (i == 3)
            recorder.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("duplicateReply"), true}});
        devices.append(recorder);
    }
    return SimLanChild::fleet(devices);
}

// Two program-side adapters on the segment: every request goes out on both, so every recorder receives
// it twice and answers each adapter, yet each recorder counts once.
TEST(NvrControlLan, RebootAndSetTimeOfFourRecordersByMac)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs,
                               {QStringLiteral("--adapters"), QStringLiteral("2")});
        return;
    }
    NvrControlSession session(CaptureOpener::system(), ZvspAdapterTable::system(), Clock::system());
    QString reason;
    ASSERT_TRUE(session.start(&reason)) << reason.toStdString();

    // Keyed by MAC, so the answers through both adapters and recorder 3's duplicate replies
    // overwrite one entry, and the count stops at 4.
    QHash<QString, ZvNvrCtrl> found;
    QObject::connect(&session, &NvrControlSession::recorderFound,
                     [&](const ZvNvrCtrl& recorder) { found.insert(recorder.mac(), recorder); });
    QList<NvrBatchLine> lines;
    // Each batch reports one line per recorder; the last line carries finished and the summary.
    QObject::connect(&session, &NvrControlSession::batchLine,
                     [&](const NvrBatchLine& line) { lines.append(line); });

    ASSERT_EQ(session.search(), 0);
    ASSERT_TRUE(SimLanChild::waitFor([&] { return found.size() == 4; }, 10000)) << found.size();
    EXPECT_EQ(found.value(recorderMac(2)).ipv4Address(), QStringLiteral("198.18.0.152"));
    EXPECT_EQ(found.value(recorderMac(2)).model(), QStringLiteral("KX-N1608"));

    QList<NvrBatchTarget> targets;
    for (int i = 0; i < 4; ++i)
        targets.append(NvrBatchTarget{recorderMac(i), QStringLiteral("198.18.0.%1").arg(150 + i)});
    // A batch is done once its last reported line is marked finished.
    const auto finished = [&] { return !lines.isEmpty() && lines.constLast().finished; };

    // An empty string means the batch was accepted; the outcome arrives only in the reported
    // lines.
    ASSERT_EQ(session.runBatch(NvrBatchKind::Reboot, targets, QStringLiteral("admin"), kPassword), QString());
    ASSERT_TRUE(SimLanChild::waitFor(finished, 10000));
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.constLast().summaryText, QStringLiteral("Total: 4   Success: 4  Fail: 0"));

    lines.clear();
    // This moment is 1797138367 seconds after the Unix epoch: 1767225600 at the start of 2026,
    // plus 346 days (29894400 s), plus 5 h 6 min 7 s (18367 s).
    const QDateTime moment = QDateTime::fromString(QStringLiteral("2026-12-13T05:06:07Z"), Qt::ISODate);
    NvrSystemTime time = NvrControlSession::systemTime(moment);
    ASSERT_EQ(session.runBatch(NvrBatchKind::SetTime, targets, QStringLiteral("admin"), kPassword, time),
              QString());
    ASSERT_TRUE(SimLanChild::waitFor(finished, 10000));
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.constLast().success, 4);

    lines.clear();
    // A reset of recorder 0 with a wrong password, which must be refused and must leave resets at
    // zero.
    ASSERT_EQ(session.runBatch(NvrBatchKind::Reset, targets.mid(0, 1), QStringLiteral("admin"),
                               QStringLiteral("wrong")),
              QString());
    ASSERT_TRUE(SimLanChild::waitFor(finished, 10000));
    EXPECT_EQ(lines.constLast().result, 32);

    // Give duplicate replies time to arrive; they must not count again.
    SimLanChild::waitFor([] { return false; }, 300);
    const int copies = SimLanChild::adapters().size();
    ASSERT_EQ(copies, 2);
    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 4; ++i) {
        const QJsonObject control = devices.value(recorderMac(i)).value(QLatin1String("control")).toObject();
        // Each request reaches a recorder once through each adapter, so each recorder counts two
        // reboots, recorder 3 included; its duplicate replies add no requests.
        EXPECT_EQ(control.value(QLatin1String("reboots")).toInt(), copies) << i;
        const QJsonObject applied = control.value(QLatin1String("systemTime")).toObject();
        EXPECT_EQ(applied.value(QLatin1String("utcSeconds")).toString(), QStringLiteral("1797138367")) << i;
        EXPECT_EQ(control.value(QLatin1String("resets")).toInt(), 0) << i;
    }
    // The wrong-password reset was refused once through each adapter.
    EXPECT_EQ(devices.value(recorderMac(0))
                  .value(QLatin1String("control"))
                  .toObject()
                  .value(QLatin1String("refusedLogins"))
                  .toInt(),
              copies);
}

TEST(NvrControlLan, CliListsRecordersAndSetsTimeByMac)
{
    if (!SimLanChild::inside()) {
        // Runs without the adapters option, unlike the test above.
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    const auto cli = [](const QStringList& args, const QByteArray& input = {}) {
        return TestSupport::runProgram(QStringLiteral("kestrix-cli"),
                                       QStringList{QStringLiteral("nvr")} + args, input);
    };
    const TestSupport::ProgramRun search = cli(
        {QStringLiteral("search"), QStringLiteral("--json"), QStringLiteral("--wait"), QStringLiteral("3")});
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray recorders =
        QJsonDocument::fromJson(search.out).object().value(QLatin1String("recorders")).toArray();
    ASSERT_EQ(recorders.size(), 4) << search.out.toStdString();
    EXPECT_EQ(recorders[1].toObject().value(QLatin1String("via")).toString(), QStringLiteral("both"));

    // The second MAC is given in lower case, so the command must match MACs regardless of case;
    // the password comes on standard input, ended by a newline.
    const TestSupport::ProgramRun timeSet =
        cli({QStringLiteral("set-time"), QStringLiteral("--mac"), recorderMac(0), QStringLiteral("--mac"),
             recorderMac(1).toLower(), QStringLiteral("--time"), QStringLiteral("2026-12-13T05:06:07Z"),
             QStringLiteral("--json")},
            kPassword.toUtf8() + "\n");
    EXPECT_EQ(timeSet.exitCode, 0) << timeSet.out.toStdString() << timeSet.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(timeSet.out).object();
    EXPECT_EQ(result.value(QLatin1String("results")).toArray().size(), 2);
    EXPECT_EQ(result.value(QLatin1String("summary")).toString(),
              QStringLiteral("Total: 2   Success: 2  Fail: 0"));

    // A wrong password makes the command exit with 1, yet it still reports a result for each of
    // the four recorders.
    const TestSupport::ProgramRun refused =
        cli({QStringLiteral("reboot"), QStringLiteral("--all"), QStringLiteral("--json")}, "wrong\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(QJsonDocument::fromJson(refused.out).object().value(QLatin1String("results")).toArray().size(),
              4);

    const QHash<QString, QJsonObject> devices = SimLanChild::devices();
    for (int i = 0; i < 4; ++i) {
        const QJsonObject control = devices.value(recorderMac(i)).value(QLatin1String("control")).toObject();
        // Only recorders 0 and 1 were given the time; the others have none, and the refused reboot
        // left every recorder unrebooted.
        EXPECT_EQ(control.value(QLatin1String("systemTime"))
                      .toObject()
                      .value(QLatin1String("utcSeconds"))
                      .toString(),
                  i < 2 ? QStringLiteral("1797138367") : QString())
            << i;
        EXPECT_EQ(control.value(QLatin1String("reboots")).toInt(), 0) << i;
    }
}

TEST(NvrControlLan, RecorderLibraryLogsInOverTheDeviceProtocol)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(recorderFleet(), kChildTimeoutMs);
        return;
    }
    ASSERT_EQ(Zv_Nvr_Sdk_Init(), 0);
    const QByteArray password = kPassword.toUtf8();
    const int handle = Zv_Nvr_Sdk_Login("198.18.0.151", "198.18.0.151", 80, "admin", password.constData());
    ASSERT_GE(handle, 0) << Zv_Nvr_Sdk_GetLastError();
    Zv_Nvr_SystemInfo info{};
    ASSERT_EQ(Zv_Nvr_Sdk_GetSystemInfo(handle, &info), 0);
    EXPECT_STREQ(info.model, "KX-N1608");
    EXPECT_EQ(Zv_Nvr_Sdk_RebootSystem(handle), 0);

    // A wrong password fails the login with -1 and leaves a credentials error, which zvNvrFoldRun
    // turns into a refused login.
    EXPECT_EQ(Zv_Nvr_Sdk_Login("198.18.0.152", "198.18.0.152", 80, "admin", "wrong"), -1);
    EXPECT_EQ(Zv_Nvr_Sdk_GetLastError(), kZvNvrErrorCredentials);
    EXPECT_EQ(zvNvrFoldRun(-1, Zv_Nvr_Sdk_GetLastError(), 0), kZvNvrRunLoginRefused);
}

} // namespace
