// kestrix-cli against simulated devices: what a script sees when a plan or an activation cannot go
// out, the adapter check, the search that stops once it has everything, and the password typed twice.
#include "SimLanChild.h"

#include <QElapsedTimer>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Time limit in milliseconds handed to SimLanChild::runInside by every test in this file when it
// starts its run on the simulated LAN; 180000 ms is three minutes.
constexpr int kChildTimeoutMs = 180000;

// Password of every activated device in smallFleet; the modify runs pipe it on standard input with
// a trailing newline.
const QString kPassword = QStringLiteral("Secret-123");
const QString kRecorderMac = QStringLiteral("AA:BB:CC:02:00:01");

// Three activated cameras (198.18.0.100 to .102), an inactive one (.103) and a recorder (.150).
QByteArray smallFleet()
{
    QJsonArray devices;
    for (int i = 0; i < 3; ++i)
        devices.append(SimLanChild::camera(i, true, kPassword));
    // Camera 3 is the only inactive device, created with an empty password; the activation tests
    // aim at it.
    devices.append(SimLanChild::camera(3, false, QString()));
    // Built as camera index 50, then retyped as NVR and given its own MAC and model, which by the
    // numbering above puts it at .150.
    QJsonObject recorder = SimLanChild::camera(50, true, kPassword);
    recorder.insert(QStringLiteral("type"), QStringLiteral("NVR"));
    // The fleet stores the MAC lower-cased, while the problem text checked later expects
    // kRecorderMac in upper case, so the program is expected to report MACs in upper case.
    recorder.insert(QStringLiteral("mac"), kRecorderMac.toLower());
    recorder.insert(QStringLiteral("model"), QStringLiteral("KX-N1608"));
    devices.append(recorder);
    return SimLanChild::fleet(devices);
}

// Pins any command to the first adapter of the simulated LAN and a 3-second wait; with no
// adapters, value(0) yields an empty adapter name.
QStringList onLan(const QStringList& args)
{
    return args + QStringList{QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
                              QStringLiteral("--wait"), QStringLiteral("3")};
}

// Runs the installed program with input piped to standard input, which is not a terminal, so
// passwords can be given this way.
TestSupport::ProgramRun cli(const QStringList& args, const QByteArray& input = {})
{
    return TestSupport::runProgram(QStringLiteral("kestrix-cli"), args, input);
}

// Parses standard output as one JSON object; invalid output or a top-level array gives an empty
// object, so later lookups return undefined values and the expectations fail instead of crashing.
QJsonObject jsonOf(const TestSupport::ProgramRun& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// Reads the address from the simulator's live device state, not from the program's output, so it
// shows what actually changed on the LAN.
QString addressOf(int camera)
{
    return SimLanChild::devices().value(SimLanChild::cameraMac(camera)).value(QLatin1String("ip")).toString();
}

QString planLine(int camera, const QString& address)
{
    return QStringLiteral("%1,,%2,255.255.255.0,198.18.0.1,198.18.0.1,80\n")
        .arg(SimLanChild::cameraMac(camera), address);
}

// Runs the command on a new terminal, answering each prompt with the next line of answers once
// the prompt has appeared; returns the exit code and everything the terminal showed.
int runOnTerminal(const QStringList& args, const QList<QPair<QByteArray, QByteArray>>& answers,
                  QByteArray& shown)
{
    // execv does no PATH search, so argv[0] must be the full path of the program.
    const QByteArray program = (TestSupport::binDir() + QStringLiteral("/kestrix-cli")).toLocal8Bit();
    QList<QByteArray> words{program};
    for (const QString& arg : args)
        words.append(arg.toLocal8Bit());
    // argv points into the buffers of words, so words must stay alive and unchanged until execv;
    // the trailing nullptr ends the array as execv requires.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int master = -1;
    // forkpty gives the child a new pseudo-terminal as its controlling terminal and standard
    // streams, so the program believes it is interactive and prompts; master is the parent's end
    // of it.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return -1;
    if (child == 0) {
        // Reached only if execv fails; status 127 passes through WIFEXITED and becomes the
        // returned exit code.
        execv(argv[0], argv.data());
        _exit(127);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    int next = 0;
    int answeredUpTo = 0;
    while (elapsed.elapsed() < 60000) {
        pollfd wait{master, POLLIN, 0};
        // A 200 ms poll keeps the loop turning, so a prompt already shown is answered even when no
        // new output arrives; a failed or zero-byte read, as happens once the child has closed the
        // terminal, ends the loop.
        if (poll(&wait, 1, 200) > 0) {
            char buffer[512];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            shown.append(buffer, int(got));
        }
        if (next < answers.size()) {
            // The search starts after the previous prompt, so each prompt is matched once and
            // answers go out in order: after "New admin password: " is found at offset 10,
            // answeredUpTo becomes 30 and the repeat prompt is sought only from 30 on.
            const int at = int(shown.indexOf(answers[next].first, answeredUpTo));
            if (at >= 0) {
                answeredUpTo = at + int(answers[next].first.size());
                const QByteArray& line = answers[next++].second;
                if (write(master, line.constData(), size_t(line.size())) != line.size())
                    break;
            }
        }
    }
    // waitpid has no WNOHANG, so if the child outlives the 60-second loop this blocks until it
    // ends; death by signal is returned as -1.
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(CliOnLan, APlanGoesOutWholeOrNotAtAll)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(smallFleet(), kChildTimeoutMs);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.csv"));
    const QByteArray header = "mac,name,ip,netmask,gateway,dns,port\n";
    const QString absent = QStringLiteral("AA:BB:CC:09:09:09");

    ASSERT_TRUE(TestSupport::writeFile(
        path, header + planLine(0, QStringLiteral("198.18.0.60")).toUtf8() +
                  QStringLiteral("%1,x,198.18.0.61,255.255.255.0,198.18.0.1,198.18.0.1,80\n")
                      .arg(absent)
                      .toUtf8()));
    // The plan holds one camera that exists and one MAC that is not in the fleet; the whole plan
    // must be refused with exit 1.
    const TestSupport::ProgramRun missing =
        cli(onLan({QStringLiteral("modify"), QStringLiteral("--plan"), path, QStringLiteral("--json")}),
            kPassword.toUtf8() + '\n');
    EXPECT_EQ(missing.exitCode, 1) << missing.err.toStdString();
    EXPECT_EQ(jsonOf(missing).value(QStringLiteral("missing")).toArray(), QJsonArray{absent});
    EXPECT_EQ(addressOf(0), QStringLiteral("198.18.0.100")) << "the camera that was found got nothing";

    // Camera 0 onto camera 2's address, camera 1 onto the recorder's.
    ASSERT_TRUE(TestSupport::writeFile(path, header + planLine(0, QStringLiteral("198.18.0.102")).toUtf8() +
                                                 planLine(1, QStringLiteral("198.18.0.150")).toUtf8()));
    const TestSupport::ProgramRun taken =
        cli(onLan({QStringLiteral("modify"), QStringLiteral("--plan"), path, QStringLiteral("--json")}),
            kPassword.toUtf8() + '\n');
    EXPECT_EQ(taken.exitCode, 1);
    const QJsonArray problems = jsonOf(taken).value(QStringLiteral("problems")).toArray();
    ASSERT_EQ(problems.size(), 2) << taken.out.toStdString();
    EXPECT_EQ(problems[0].toString(), QStringLiteral("line 2 (%1): 198.18.0.102 is held by the camera %2.")
                                          .arg(SimLanChild::cameraMac(0), SimLanChild::cameraMac(2)));
    EXPECT_EQ(problems[1].toString(), QStringLiteral("line 3 (%1): 198.18.0.150 is held by the recorder %2.")
                                          .arg(SimLanChild::cameraMac(1), kRecorderMac));
    // Neither camera may move when any row of the plan clashes.
    EXPECT_EQ(addressOf(0), QStringLiteral("198.18.0.100"));
    EXPECT_EQ(addressOf(1), QStringLiteral("198.18.0.101"));
}

TEST(CliOnLan, RefusalsComeFirstAndAsJson)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(smallFleet(), kChildTimeoutMs);
        return;
    }
    // An unknown adapter must fail with exit 2, reported both as the process status and inside the
    // JSON.
    const TestSupport::ProgramRun unknown = cli({QStringLiteral("search"), QStringLiteral("--adapter"),
                                                 QStringLiteral("nosuch0"), QStringLiteral("--json")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(jsonOf(unknown).value(QStringLiteral("exitCode")).toInt(), 2);

    const QString absent = QStringLiteral("AA:BB:CC:09:09:09");
    // Three MACs: one absent, active camera 0 and inactive camera 3; only two entries are
    // expected, and camera 3 must stay inactive, so the refusals must stop the run before any
    // activation goes out.
    const TestSupport::ProgramRun named =
        cli(onLan({QStringLiteral("activate"), QStringLiteral("--mac"), absent, QStringLiteral("--mac"),
                   SimLanChild::cameraMac(0), QStringLiteral("--mac"), SimLanChild::cameraMac(3),
                   QStringLiteral("--json")}),
            "Kestrix-2024\n");
    EXPECT_EQ(named.exitCode, 1);
    const QJsonArray devices = jsonOf(named).value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(devices.size(), 2) << named.out.toStdString();
    EXPECT_EQ(devices[0].toObject().value(QStringLiteral("mac")).toString(), absent);
    EXPECT_EQ(devices[0].toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("not found on the network"));
    EXPECT_EQ(devices[1].toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("The activated Camera is not allowed to reactivate."));
    EXPECT_FALSE(
        SimLanChild::devices().value(SimLanChild::cameraMac(3)).value(QLatin1String("active")).toBool())
        << "the inactive camera of that run was left alone";

    // A password that no policy level takes is refused without waiting for the search.
    QElapsedTimer elapsed;
    elapsed.start();
    // A 30-second search is requested, so finishing within 20 s shows the password was rejected
    // before searching.
    const TestSupport::ProgramRun weak =
        cli({QStringLiteral("activate"), QStringLiteral("--all-inactive"), QStringLiteral("--adapter"),
             SimLanChild::adapters().value(0), QStringLiteral("--wait"), QStringLiteral("30")},
            "short\n");
    EXPECT_EQ(weak.exitCode, 1);
    EXPECT_TRUE(weak.err.contains("Password must")) << weak.err.toStdString();
    EXPECT_LT(elapsed.elapsed(), 20000) << "refused before the 30-second search";
}

TEST(CliOnLan, SearchUntilStableListsEveryDeviceAndStops)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(smallFleet(), kChildTimeoutMs);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const TestSupport::ProgramRun run =
        cli({QStringLiteral("search"), QStringLiteral("--until-stable"), QStringLiteral("--seconds"),
             QStringLiteral("60"), QStringLiteral("--adapter"), SimLanChild::adapters().value(0),
             QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Five devices in smallFleet: three active cameras, the inactive one and the recorder.
    EXPECT_EQ(QJsonDocument::fromJson(run.out).array().size(), 5) << run.out.toStdString();
    EXPECT_LT(elapsed.elapsed(), 30000) << "stopped once a round found nothing new, not at the limit";
}

TEST(CliOnLan, ANewPasswordIsTypedTwiceOnATerminal)
{
    if (!SimLanChild::inside()) {
        SimLanChild::runInside(smallFleet(), kChildTimeoutMs);
        return;
    }
    // No password is piped in, so the program has to ask for it on the terminal.
    const QStringList args =
        onLan({QStringLiteral("activate"), QStringLiteral("--mac"), SimLanChild::cameraMac(3)});
    QByteArray shown;
    const int exitCode = runOnTerminal(
        args, {{"New admin password: ", "Kestrix-2024\n"}, {"Repeat the password: ", "Kestrix-2042\n"}},
        shown);
    EXPECT_EQ(exitCode, 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains("The two passwords do not match!")) << shown.toStdString();
    // "Kestrix-20" is the prefix both typed passwords share, so finding neither proves echo was
    // off for both prompts.
    EXPECT_FALSE(shown.contains("Kestrix-20")) << "the typed passwords are not echoed";
    EXPECT_FALSE(
        SimLanChild::devices().value(SimLanChild::cameraMac(3)).value(QLatin1String("active")).toBool());

    // Same arguments again, now with matching passwords; this run relies on the first one having
    // left camera 3 inactive.
    shown.clear();
    EXPECT_EQ(runOnTerminal(
                  args,
                  {{"New admin password: ", "Kestrix-2024\n"}, {"Repeat the password: ", "Kestrix-2024\n"}},
                  shown),
              0)
        << shown.toStdString();
    EXPECT_TRUE(
        SimLanChild::devices().value(SimLanChild::cameraMac(3)).value(QLatin1String("active")).toBool());
}
