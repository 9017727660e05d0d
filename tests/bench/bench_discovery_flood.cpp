// A host on the LAN floods raw search answers, each from a fresh MAC, at 20,000 frames per second while
// `kestrix-cli search --seconds 10` runs on the simulated LAN. Peak memory of the search (goal: under
// 150 MB, with every real device still listed), printed as a ratio to the same search without the
// flood, measured in the same run. Needs root for the network namespaces; skipped otherwise.
#include "SimLanBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kFloodRate = 20000;
constexpr int kSearchSeconds = 10;
constexpr int kCameras = 200;
constexpr int kNvrs = 8;
constexpr double kGoalMb = 150;

// Inside the simulated LAN: one search by the command-line program, as a user would run it.
QJsonObject searchChild()
{
    QProcess search;
    search.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    search.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrix-cli"),
                 {QStringLiteral("search"), QStringLiteral("--seconds"), QString::number(kSearchSeconds),
                  QStringLiteral("--json")});
    search.waitForFinished((kSearchSeconds + 120) * 1000);
    // Only the search was started from here, so the children's peak is the search's own.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const QJsonArray listed = QJsonDocument::fromJson(search.readAllStandardOutput()).array();

    QFile fleetFile(qEnvironmentVariable("SIMLAN_FLEET"));
    fleetFile.open(QIODevice::ReadOnly);
    QSet<QString> real;
    for (const QJsonValue& device :
         QJsonDocument::fromJson(fleetFile.readAll()).object().value(QLatin1String("devices")).toArray())
        real.insert(device.toObject().value(QLatin1String("mac")).toString().toUpper());
    int realListed = 0;
    for (const QJsonValue& device : listed)
        realListed +=
            real.contains(device.toObject().value(QLatin1String("mac")).toString().toUpper()) ? 1 : 0;
    return QJsonObject{{QStringLiteral("exitCode"), search.exitCode()},
                       {QStringLiteral("peakKb"), static_cast<double>(usage.ru_maxrss)},
                       {QStringLiteral("listed"), listed.size()},
                       {QStringLiteral("real"), real.size()},
                       {QStringLiteral("realListed"), realListed}};
}

QJsonObject g_baseline;
QJsonObject g_flood;

void BM_SearchPeakMemory(benchmark::State& state)
{
    const int floodRate = static_cast<int>(state.range(0));
    QJsonObject result;
    for (auto _ : state) {
        result = SimLanBench::runChild({QStringLiteral("--cameras"), QString::number(kCameras),
                                        QStringLiteral("--nvrs"), QString::number(kNvrs),
                                        QStringLiteral("--flood"), QString::number(floodRate)},
                                       {});
        if (result.isEmpty() || result.value(QLatin1String("exitCode")).toInt() != 0) {
            state.SkipWithError("the search on the simulated LAN did not run (root is needed)");
            return;
        }
        state.SetIterationTime(kSearchSeconds);
    }
    state.counters["flood_frames_per_s"] = floodRate;
    state.counters["peak_MB"] = result.value(QLatin1String("peakKb")).toDouble() / 1024.0;
    state.counters["listed"] = result.value(QLatin1String("listed")).toInt();
    state.counters["real_listed"] = result.value(QLatin1String("realListed")).toInt();
    state.counters["real"] = result.value(QLatin1String("real")).toInt();
    (floodRate == 0 ? g_baseline : g_flood) = result;
}
BENCHMARK(BM_SearchPeakMemory)
    ->Arg(0)
    ->Arg(kFloodRate)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 0 when the flood run met the goal.
int printRatio()
{
    if (g_baseline.isEmpty() || g_flood.isEmpty()) {
        std::printf("%-40s not measured\n", "peak memory during a flood");
        return 1;
    }
    const double baseMb = g_baseline.value(QLatin1String("peakKb")).toDouble() / 1024.0;
    const double floodMb = g_flood.value(QLatin1String("peakKb")).toDouble() / 1024.0;
    const int real = g_flood.value(QLatin1String("real")).toInt();
    const int realListed = g_flood.value(QLatin1String("realListed")).toInt();
    const bool within = floodMb < kGoalMb && realListed == real;
    std::printf("%-40s %.2fx the search without flood (%.1f MB vs %.1f MB; goal under %.0f MB = %.2fx), "
                "%d of %d real devices listed %s\n",
                "peak memory during a flood", floodMb / baseMb, floodMb, baseMb, kGoalMb, kGoalMb / baseMb,
                realListed, real, within ? "ok" : "OVER BUDGET");
    return within ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return SimLanBench::main(
        argc, argv, "bench_discovery_flood", [](const QStringList&) { return searchChild(); }, printRatio);
}
