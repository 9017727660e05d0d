// Logging in to 1,000 simulated cameras, 20 at a time (needs root for the network namespaces; skipped
// otherwise): `kestrix-cli info` for every camera against curl making the same Digest requests with
// --parallel --parallel-max 20 in the same run (budget 1.5x), and the peak memory of the CLI.
// The measurement runs in a child of this program inside scripts/simlan, which prints one JSON line.
#include "ProcessMeasure.h"
#include "SimLanBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

using ProcessMeasure::measure;
using ProcessMeasure::Measured;
using ProcessMeasure::toJson;

// The CLI and curl each receive one target for every address the simulator lists, so this count
// sets how many logins each side makes.
constexpr int kCameras = 1000;
// Only the wall-time ratio is held to this budget. The CPU ratio and memory are printed but never
// decide the exit status.
constexpr double kBudget = 1.5;
// The password of the activated cameras of a generated fleet.
constexpr char kPassword[] = "Admin12345";

// Inside the simulated LAN: the same logins by the CLI and by curl.
QJsonObject childRun()
{
    // Both the simulator and the CLI are looked up next to this benchmark's own executable.
    const QString binDir = QCoreApplication::applicationDirPath();
    QProcess list;
    list.start(binDir + QStringLiteral("/kestrix-devsim"),
               {QStringLiteral("--fleet"), qEnvironmentVariable("SIMLAN_FLEET"),
                QStringLiteral("--list-addresses")});
    list.waitForFinished();
    // The simulator's output is trimmed and split on newlines, and each line is taken as one
    // camera address.
    const QList<QByteArray> addresses = list.readAllStandardOutput().trimmed().split('\n');

    // The directory, the password file and the curl config disappear when this function returns,
    // after both measurements have finished.
    QTemporaryDir dir;
    const QString passwordPath = dir.filePath(QStringLiteral("password"));
    const QString curlConfig = dir.filePath(QStringLiteral("curl.conf"));
    QFile password(passwordPath);
    QFile config(curlConfig);
    // If either file cannot be written, the printed line has no "curl" or "cli" entries. The
    // parent then reads zero times and prints "not measured".
    if (!password.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
        return {};
    // The same password file is given to both measurements, so both sides receive identical input.
    password.write(QByteArray(kPassword) + '\n');
    password.close();
    // Every camera becomes a repeated --ip pair on one command line, which means 2,000 extra
    // arguments for a full fleet.
    QStringList cli{binDir + QStringLiteral("/kestrix-cli"), QStringLiteral("info")};
    // The user and digest lines come before all url entries, so curl authenticates with HTTP
    // Digest using the same password as the CLI.
    config.write(QByteArray("user = \"admin:") + kPassword + "\"\ndigest\n");
    for (const QByteArray& address : addresses) {
        cli << QStringLiteral("--ip") << QString::fromLatin1(address);
        // Each camera gets its own url and output pair. Bodies go to /dev/null, so curl spends no
        // time writing files.
        config.write("url = \"http://" + address +
                     "/cgi-bin/kx.cgi?action=get.device.info&format=json\"\n"
                     "output = \"/dev/null\"\n");
    }
    config.close();
    const QStringList curl{QStringLiteral("/usr/bin/curl"),
                           QStringLiteral("--silent"),
                           QStringLiteral("--parallel"),
                           QStringLiteral("--parallel-max"),
                           QStringLiteral("20"),
                           QStringLiteral("--config"),
                           curlConfig};
    // curl runs first and the CLI second, one after the other. This way the two never compete for
    // the simulated LAN.
    const Measured baseline = measure(curl, passwordPath);
    const Measured ours = measure(cli, passwordPath);
    // "cameras" is the number of addresses actually listed, which may differ from kCameras.
    return QJsonObject{{QStringLiteral("cameras"), int(addresses.size())},
                       {QStringLiteral("curl"), toJson(baseline)},
                       {QStringLiteral("cli"), toJson(ours)}};
}

// Caches the child's JSON, so both benchmarks and main share a single run of the simulated LAN.
QJsonObject g_result;

QJsonObject runOnLan()
{
    // The first caller starts the child and later callers reuse its result. An empty result is not
    // cached, so each later call tries again.
    if (g_result.isEmpty())
        g_result = SimLanBench::runChild({QStringLiteral("--cameras"), QString::number(kCameras),
                                          QStringLiteral("--nvrs"), QStringLiteral("0")},
                                         {});
    return g_result;
}

void report(benchmark::State& state, const char* who)
{
    const QJsonObject result = runOnLan();
    // When reportMeasured returns false, the camera counter is left unset.
    if (!SimLanBench::reportMeasured(state, result, who))
        return;
    state.counters["cameras"] = result.value(QLatin1String("cameras")).toInt();
}

void BM_CurlDigestParallel20(benchmark::State& state)
{
    report(state, "curl");
}
// One iteration with manual timing, because the work already ran once inside the child.
BENCHMARK(BM_CurlDigestParallel20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliInfoThousandCameras(benchmark::State& state)
{
    report(state, "cli");
}
BENCHMARK(BM_CliInfoThousandCameras)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The re-invoked child takes this branch. It measures both sides and prints one compact JSON
    // line on stdout.
    if (QCoreApplication::arguments().value(1) == QLatin1String("--child")) {
        std::printf("%s\n", QJsonDocument(childRun()).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    // The root check comes after the --child branch, so the child path never reaches it.
    if (::geteuid() != 0) {
        std::printf("bench_camera_info_lan: skipped, the simulated LAN needs root (network namespaces)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both sides are child processes, so the ratios come from their own times, not this program's.
    const QJsonObject result = runOnLan();
    const QJsonObject curl = result.value(QLatin1String("curl")).toObject();
    const QJsonObject cli = result.value(QLatin1String("cli")).toObject();
    const double curlWall = curl.value(QLatin1String("wall")).toDouble();
    const double curlCpu = curl.value(QLatin1String("cpu")).toDouble();
    // Zero curl times would make the ratios below divide by zero.
    if (curlWall <= 0 || curlCpu <= 0) {
        std::printf("info on 1,000 cameras vs curl          not measured\n");
        return 1;
    }
    // Example: a CLI wall time of 3.0 s against curl's 2.5 s gives 1.20x, which is within 1.5.
    const double wallRatio = cli.value(QLatin1String("wall")).toDouble() / curlWall;
    const double cpuRatio = cli.value(QLatin1String("cpu")).toDouble() / curlCpu;
    std::printf("info on 1,000 cameras vs curl          %.2fx wall, %.2fx CPU (budget %.2fx wall) %s\n",
                wallRatio, cpuRatio, kBudget, wallRatio <= kBudget ? "ok" : "OVER BUDGET");
    std::printf("peak memory of kestrix-cli info        %.1f MiB (curl %.1f MiB)\n",
                cli.value(QLatin1String("peakKib")).toDouble() / 1024.0,
                curl.value(QLatin1String("peakKib")).toDouble() / 1024.0);
    return wallRatio <= kBudget ? 0 : 1;
}
