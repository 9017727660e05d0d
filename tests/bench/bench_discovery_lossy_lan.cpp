// Discovery on a lossy simulated LAN (needs root for the network namespaces; skipped otherwise): 1,000
// cameras that each lose 10 % of their answers. Share of the cameras in the list 3 s after a refresh,
// once with one search per refresh and once with the short burst, in the same run. Goal with the burst:
// at least 99.9 %.
// Each measurement runs in a child of this program inside scripts/simlan, which prints one JSON line.
#include "SimLanBench.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr int kCameras = 1000;
constexpr double kDropRate = 0.1;
constexpr int kWindowMs = 3000;
constexpr double kGoalPct = 99.9;

// Inside the simulated LAN: how many cameras are listed kWindowMs after the refresh.
QJsonObject lossyChild(bool repeats)
{
    DiscoveryService discovery;
    discovery.setAdapterNames(SimLanBench::adapters());
    discovery.setSearchRepeats(repeats);
    QElapsedTimer sinceRefresh;
    sinceRefresh.start();
    discovery.start();
    SimLanBench::spin(kWindowMs - sinceRefresh.elapsed());
    const int found = discovery.lists()->count();
    discovery.stop();
    return QJsonObject{{QStringLiteral("found"), found}};
}

// The generated fleet with every camera losing kDropRate of its answers.
bool writeLossyFleet(QTemporaryFile& file)
{
    QProcess generator;
    generator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrix-devsim"),
                    {QStringLiteral("--generate-fleet"), QStringLiteral("--cameras"),
                     QString::number(kCameras), QStringLiteral("--nvrs"), QStringLiteral("0"),
                     QStringLiteral("--seed"), QStringLiteral("3")});
    if (!generator.waitForFinished(60000) || generator.exitCode() != 0)
        return false;
    QJsonObject fleet = QJsonDocument::fromJson(generator.readAllStandardOutput()).object();
    QJsonArray devices = fleet.value(QLatin1String("devices")).toArray();
    for (QJsonValueRef value : devices) {
        QJsonObject device = value.toObject();
        QJsonObject faults = device.value(QLatin1String("faults")).toObject();
        faults.insert(QStringLiteral("dropRate"), kDropRate);
        device.insert(QStringLiteral("faults"), faults);
        value = device;
    }
    fleet.insert(QStringLiteral("devices"), devices);
    return file.open() && file.write(QJsonDocument(fleet).toJson(QJsonDocument::Compact)) > 0 && file.flush();
}

std::map<bool, double> g_foundPct;

void BM_FoundWithin3sOnLossyLan(benchmark::State& state)
{
    const bool repeats = state.range(0) != 0;
    QTemporaryFile fleet;
    if (!writeLossyFleet(fleet)) {
        state.SkipWithError("no fleet from kestrix-devsim");
        return;
    }
    QJsonObject result;
    for (auto _ : state) {
        result = SimLanBench::runChild({QStringLiteral("--fleet"), fleet.fileName()},
                                       {repeats ? QStringLiteral("burst") : QStringLiteral("single")});
        if (result.isEmpty()) {
            state.SkipWithError("the simulated LAN could not run (root is needed)");
            return;
        }
        state.SetIterationTime(kWindowMs / 1000.0);
    }
    const int found = result.value(QLatin1String("found")).toInt();
    const double pct = 100.0 * found / kCameras;
    g_foundPct[repeats] = pct;
    state.SetLabel(repeats ? "burst 0/250/750 ms" : "one search per refresh");
    state.counters["found"] = found;
    state.counters["found_pct"] = pct;
}
BENCHMARK(BM_FoundWithin3sOnLossyLan)
    ->ArgName("burst")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const auto child = [](const QStringList& args) {
        return lossyChild(args.value(0) == QLatin1String("burst"));
    };
    return SimLanBench::main(argc, argv, "bench_discovery_lossy_lan", child, [] {
        if (g_foundPct.size() != 2) {
            std::printf("%-40s not measured\n", "found within 3 s, 10 % answers lost");
            return 1;
        }
        const bool met = g_foundPct[true] >= kGoalPct;
        std::printf("%-40s %.2f %% with the burst, %.2f %% with one search (goal %.1f %%) %s\n",
                    "found within 3 s, 10 % answers lost", g_foundPct[true], g_foundPct[false], kGoalPct,
                    met ? "ok" : "BELOW GOAL");
        return met ? 0 : 1;
    });
}
