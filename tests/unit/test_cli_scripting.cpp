// kestrix-cli as a script sees it: quiet standard error, a JSON document for every outcome, refusals
// that come before anything is searched. Nothing here reaches the network (each run stops before
// discovery); the runs that search are in the simulated-LAN tests.
#include "support/DecryptFixtures.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the outcome of one program run: its exit code, its standard output as raw bytes for JSON
// parsing, and its standard error decoded as UTF-8 so tests can compare it with QString literals.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
    // If standard output is not a JSON object, Qt yields an empty object here, so every key lookup
    // in a test reads as missing rather than crashing.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Passes input and home straight to TestSupport::runProgram and keeps its exit code and output,
// converting only standard error.
CliRun runCli(const QString& program, const QStringList& args, const QByteArray& input = {},
              const QString& home = {})
{
    const TestSupport::ProgramRun run = TestSupport::runProgram(program, args, input, home);
    return {run.exitCode, run.out, QString::fromUtf8(run.err)};
}

// Most tests run kestrix-cli; only the fleet test names another program.
CliRun runCli(const QStringList& args, const QByteArray& input = {}, const QString& home = {})
{
    return runCli(QStringLiteral("kestrix-cli"), args, input, home);
}

} // namespace

TEST(CliScripting, DebugLinesOnlyWithVerbose)
{
    // The config.cfg in this home folder sets the quick key iteration count, so deriving a key for
    // the wrong password does not take the format's full rounds.
    QTemporaryDir home;
    ASSERT_TRUE(TestSupport::writeFile(
        home.filePath(QStringLiteral("config.cfg")),
        "[Decryption]\nKeyIterations=" + QByteArray::number(DecryptFixtures::kQuickRounds) + "\n"));
    const QString file = home.filePath(QStringLiteral("camera.cfg"));
    ASSERT_TRUE(TestSupport::writeFile(file, DecryptFixtures::base64Text(DecryptFixtures::olderScheme(
                                                 "a=1\n", DecryptFixtures::pbkdf2Key("right")))));
    const QStringList args{QStringLiteral("decrypt"), file, QStringLiteral("--type"), QStringLiteral("0")};

    // The wrong password comes on standard input with its newline; standard error must equal
    // exactly this one line, so any debug output without --verbose fails the check.
    const CliRun quiet = runCli(args, "wrong\n", home.path());
    EXPECT_EQ(quiet.exitCode, 3);
    EXPECT_EQ(quiet.err, QStringLiteral("kestrix-cli decrypt: incorrect password\n"));

    // The same refusal with --verbose keeps exit code 3 and only adds debug text to standard
    // error.
    const CliRun verbose = runCli(args + QStringList{QStringLiteral("--verbose")}, "wrong\n", home.path());
    EXPECT_EQ(verbose.exitCode, 3);
    EXPECT_TRUE(verbose.err.contains(QStringLiteral("aesDecry error"))) << verbose.err.toStdString();
}

TEST(CliScripting, JsonForRefusalsBeforeTheSearch)
{
    QTemporaryDir dir;
    const QByteArray header = "mac,name,ip,netmask,gateway,dns,port\n";
    QByteArray withNul = header + "aa:bb:cc:00:11:22,a,198.18.0.20,255.255.255.0,198.18.0.1,198.18.0.1,80\n";
    withNul += '\0';
    withNul += "aa:bb:cc:00:11:23,b,198.18.0.21,255.255.255.0,198.18.0.1,198.18.0.1,80\n";
    // 128 bytes of 'n' is one byte over the 127 that the expected message allows.
    const QByteArray longName = header + "aa:bb:cc:00:11:22," + QByteArray(128, 'n') +
                                ",198.18.0.20,255.255.255.0,198.18.0.1,198.18.0.1,80\n";
    const QByteArray badPlan = header +
                               "aa:bb:cc:00:11:22,a,198.18.0.255,255.255.255.0,198.18.0.1,198.18.0.1,80\n"
                               "aa:bb:cc:00:11:23,b,198.18.0.30,255.255.255.0,198.18.1.1,198.18.0.1,80\n"
                               "aa:bb:cc:00:11:24,c,198.18.0.30,255.255.255.0,198.18.0.1,198.18.0.1,80\n";
    struct Case
    {
        const char* what;
        QByteArray plan;
        int exitCode;
        QStringList problems; // after the plan's path and ": " when the reader refuses it
    };
    const Case cases[] = {
        {"NUL byte", withNul, 1, {QStringLiteral("line 3: the plan holds a NUL byte")}},
        {"name over 127 bytes",
         longName,
         1,
         {QStringLiteral("line 2 (AA:BB:CC:00:11:22): The device name is 128 bytes long; at most 127 fit.")}},
        {"broadcast address, gateway elsewhere, one address twice",
         badPlan,
         1,
         {QStringLiteral("line 2 (AA:BB:CC:00:11:22): 198.18.0.255 is the broadcast address of its subnet "
                         "(netmask 255.255.255.0)."),
          QStringLiteral("line 3 (AA:BB:CC:00:11:23): The gateway 198.18.1.1 is outside the subnet of "
                         "198.18.0.30 with netmask 255.255.255.0."),
          QStringLiteral("line 4 (AA:BB:CC:00:11:24): 198.18.0.30 is planned for line 3 (AA:BB:CC:00:11:23) "
                         "too.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("plan.csv"));
        ASSERT_TRUE(TestSupport::writeFile(path, c.plan));
        // Each plan is refused while it is read, before any search starts.
        const CliRun run =
            runCli({QStringLiteral("modify"), QStringLiteral("--plan"), path, QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QJsonObject answer = run.json();
        // The default of true makes a missing "ok" key fail this check instead of passing it.
        EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool(true));
        EXPECT_EQ(answer.value(QStringLiteral("exitCode")).toInt(), c.exitCode);
        QStringList problems;
        for (const auto& problem : answer.value(QStringLiteral("problems")).toArray())
            problems.append(problem.toString().remove(path + QStringLiteral(": ")));
        EXPECT_EQ(problems.join(QLatin1Char('\n')).toStdString(),
                  c.problems.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(run.err.contains(QStringLiteral("nothing was sent"))) << run.err.toStdString();
    }

    // Each command line is malformed, and the CLI must answer with exit code 2 and a JSON error
    // even though it never gets to work.
    const QStringList usage[] = {
        {QStringLiteral("modify"), QStringLiteral("--json"), QStringLiteral("--plan")},
        {QStringLiteral("activate"), QStringLiteral("--json")},
        {QStringLiteral("search"), QStringLiteral("--json"), QStringLiteral("--csv")},
        {QStringLiteral("calc"), QStringLiteral("nvr"), QStringLiteral("--model"), QStringLiteral("KX-N9999"),
         QStringLiteral("--json")},
    };
    for (const QStringList& args : usage) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.json().value(QStringLiteral("exitCode")).toInt(), 2) << run.out.toStdString();
        EXPECT_FALSE(run.json().value(QStringLiteral("error")).toString().isEmpty());
    }
}

TEST(CliScripting, TheCalculatorTakesEveryRecorderModelTheSimulatorReports)
{
    // A fixed seed makes the simulator report the same twelve recorder models, and no cameras, on
    // every run.
    const CliRun fleet = runCli(QStringLiteral("kestrix-devsim"),
                                {QStringLiteral("--generate-fleet"), QStringLiteral("--cameras"),
                                 QStringLiteral("0"), QStringLiteral("--nvrs"), QStringLiteral("12"),
                                 QStringLiteral("--seed"), QStringLiteral("5")});
    const QJsonArray devices = fleet.json().value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(devices.size(), 12) << fleet.err.toStdString();
    for (const QJsonValue& device : devices) {
        const QString model = device.toObject().value(QStringLiteral("model")).toString();
        SCOPED_TRACE(model.toStdString());
        const CliRun plan =
            runCli({QStringLiteral("calc"), QStringLiteral("nvr"), QStringLiteral("--model"), model,
                    QStringLiteral("--cameras"), QStringLiteral("1024+0:1"), QStringLiteral("--json")});
        EXPECT_EQ(plan.exitCode, 0) << plan.err.toStdString();
        EXPECT_EQ(plan.json().value(QStringLiteral("recorders")).toInt(), 1);
    }
}
