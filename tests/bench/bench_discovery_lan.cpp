// Discovery on a simulated LAN (needs root for the network namespaces; skipped otherwise).
//  - Time from the start of a search to the last insertIpcItem for 1,000 and 5,000 cameras, as a ratio
//    to the protocol's own floor: the searcher's 200 ms delay plus the 1500 ms flush interval.
//  - Resident bytes per discovered camera: the difference between the 5,000 and the 1,000 run of this
//    same benchmark, divided by 4,000 (budget 4 KiB).
//  - Idle cost: four adapters searching for 30 s with nothing answering, CPU time as a share of one core
//    (budget 1 %).
// Each measurement runs in a child of this program inside scripts/simlan, which prints one JSON line.
#include "SimLanBench.h"
#include "discovery/DiscoveryService.h"
#include "discovery/lists/IpcDeviceLists.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double kFloorMs = 200 + IpcDeviceLists::kFlushIntervalMs;
constexpr int kIdleSeconds = 30;

QStringList adapterNames()
{
    return qEnvironmentVariable("SIMLAN_ADAPTERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Inside the simulated LAN: one search of the whole fleet.
QJsonObject discoverChild(int cameras)
{
    DiscoveryService discovery;
    discovery.setAdapterNames(adapterNames());
    int inserted = 0;
    qint64 lastInsertMs = 0;
    QElapsedTimer sinceStart;
    QObject::connect(discovery.lists(), &IpcDeviceLists::insertIpcItem, [&] {
        ++inserted;
        lastInsertMs = sinceStart.elapsed();
    });
    sinceStart.start();
    discovery.start();
    // The first flush after the first search, and the one after it (which must find nothing new).
    spin(2 * IpcDeviceLists::kFlushIntervalMs + 500);
    const int firstRound = inserted;
    spin(1000);
    const qint64 resident = residentBytes();
    discovery.stop();
    return QJsonObject{{QStringLiteral("cameras"), cameras},
                       {QStringLiteral("found"), inserted},
                       {QStringLiteral("foundInFirstRound"), firstRound},
                       {QStringLiteral("lastInsertMs"), lastInsertMs},
                       {QStringLiteral("residentBytes"), resident}};
}

QJsonObject idleChild()
{
    DiscoveryService discovery;
    discovery.setAdapterNames(adapterNames());
    discovery.start();
    spin(1000);
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(kIdleSeconds * 1000);
    const double used = cpuSeconds() - before;
    const double seconds = wall.elapsed() / 1000.0;
    const int engines = discovery.engineCount();
    discovery.stop();
    return QJsonObject{{QStringLiteral("engines"), engines},
                       {QStringLiteral("cpuSeconds"), used},
                       {QStringLiteral("wallSeconds"), seconds}};
}

QJsonObject g_resultOf1000;

void BM_DiscoveryToLastInsert(benchmark::State& state)
{
    const int cameras = static_cast<int>(state.range(0));
    QJsonObject result;
    for (auto _ : state) {
        result = SimLanBench::runChild({QStringLiteral("--cameras"), QString::number(cameras),
                                        QStringLiteral("--nvrs"), QStringLiteral("0")},
                                       {QStringLiteral("discover"), QString::number(cameras)});
        if (result.isEmpty()) {
            state.SkipWithError("the simulated LAN could not run (root is needed)");
            return;
        }
        state.SetIterationTime(result.value(QLatin1String("lastInsertMs")).toDouble() / 1000.0);
    }
    const double lastInsertMs = result.value(QLatin1String("lastInsertMs")).toDouble();
    state.counters["found"] = result.value(QLatin1String("found")).toInt();
    state.counters["found_first_round"] = result.value(QLatin1String("foundInFirstRound")).toInt();
    state.counters["last_insert_ms"] = lastInsertMs;
    state.counters["ratio_to_floor"] = lastInsertMs / kFloorMs;
    if (cameras == 1000)
        g_resultOf1000 = result;
    if (cameras == 5000 && !g_resultOf1000.isEmpty()) {
        const double extra = result.value(QLatin1String("residentBytes")).toDouble() -
                             g_resultOf1000.value(QLatin1String("residentBytes")).toDouble();
        state.counters["bytes_per_camera"] = extra / 4000.0;
        state.counters["ratio_to_4KiB_budget"] = extra / 4000.0 / 4096.0;
    }
}
BENCHMARK(BM_DiscoveryToLastInsert)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdleFourAdapters(benchmark::State& state)
{
    QJsonObject result;
    for (auto _ : state) {
        result =
            SimLanBench::runChild({QStringLiteral("--cameras"), QStringLiteral("0"), QStringLiteral("--nvrs"),
                                   QStringLiteral("0"), QStringLiteral("--adapters"), QStringLiteral("4")},
                                  {QStringLiteral("idle")});
        if (result.isEmpty()) {
            state.SkipWithError("the simulated LAN could not run (root is needed)");
            return;
        }
        state.SetIterationTime(result.value(QLatin1String("cpuSeconds")).toDouble());
    }
    const double share = result.value(QLatin1String("cpuSeconds")).toDouble() /
                         result.value(QLatin1String("wallSeconds")).toDouble();
    state.counters["engines"] = result.value(QLatin1String("engines")).toInt();
    state.counters["cpu_share_of_one_core_pct"] = share * 100.0;
    state.counters["ratio_to_1pct_budget"] = share / 0.01;
}
BENCHMARK(BM_IdleFourAdapters)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--child")) {
        // The discovery log would drown the one line the parent reads.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QJsonObject result =
            args.value(2) == QLatin1String("idle") ? idleChild() : discoverChild(args.value(3).toInt());
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    if (::geteuid() != 0) {
        std::printf("bench_discovery_lan: skipped, the simulated LAN needs root (network namespaces)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
