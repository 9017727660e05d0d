#pragma once

// Benchmarks that measure discovery on a simulated LAN: the program runs itself again with "--child"
// inside scripts/simlan, and the child prints one JSON line that the parent reads.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace SimLanBench {

inline void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// The program-side adapters of the simulated LAN the child runs in.
inline QStringList adapters()
{
    return qEnvironmentVariable("SIMLAN_ADAPTERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Runs this program with "--child" and childArguments inside a simulated LAN built with lanOptions;
// the child's JSON line, or an empty object when the LAN could not run.
inline QJsonObject runChild(const QStringList& lanOptions, const QStringList& childArguments)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRIX_BIN_DIR"), QCoreApplication::applicationDirPath());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral(KESTRIX_SOURCE_DIR "/scripts/simlan"),
              QStringList{QStringLiteral("run")} + lanOptions +
                  QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("--child")} +
                  childArguments);
    if (!run.waitForFinished(10 * 60 * 1000) || run.exitCode() != 0)
        return {};
    const QList<QByteArray> lines = run.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
}

// runChild on a LAN of this fleet file, run once per process: later calls return the first result.
inline QJsonObject runChildOnceWithFleet(const QByteArray& fleetJson)
{
    static QJsonObject result;
    if (result.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fleet.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fleetJson) <= 0)
            return {};
        file.close();
        result = runChild({QStringLiteral("--fleet"), path}, {});
    }
    return result;
}

// Reports the figures a child measured for who (wall, cpu, peakKib, exit) as one iteration of manual
// time; false (and the benchmark marked skipped) when the LAN did not run.
inline bool reportMeasured(benchmark::State& state, const QJsonObject& result, const char* who)
{
    if (result.isEmpty()) {
        state.SkipWithError("the simulated LAN could not run (root is needed)");
        return false;
    }
    const QJsonObject measured = result.value(QLatin1String(who)).toObject();
    for (auto _ : state)
        state.SetIterationTime(measured.value(QLatin1String("wall")).toDouble());
    state.counters["cpu_s"] = measured.value(QLatin1String("cpu")).toDouble();
    state.counters["peak_MiB"] = measured.value(QLatin1String("peakKib")).toDouble() / 1024.0;
    state.counters["exit"] = measured.value(QLatin1String("exit")).toInt();
    return true;
}

// A work measured against a baseline of the same bytes, and the work's peak memory with a large and a
// small input: figures as a child reported them under these keys.
struct ThroughputAndMemory
{
    const char* baseline;  // key of the baseline
    const char* work;      // key of the work with the large input
    const char* workSmall; // key of the work with the small input
    const char* throughputLabel;
    const char* memoryLabel;
    double throughputGoal; // the least ratio baseline wall / work wall
    double memoryGoal;     // the largest ratio of peak memory large / small
};

// Prints both ratios with their goals; 0 when both goals are met (and every run ended with 0).
inline int printThroughputAndMemory(const QJsonObject& result, const ThroughputAndMemory& goals)
{
    const auto measured = [&](const char* key) { return result.value(QLatin1String(key)).toObject(); };
    const double baselineWall = measured(goals.baseline).value(QLatin1String("wall")).toDouble();
    const double workWall = measured(goals.work).value(QLatin1String("wall")).toDouble();
    const double largePeak = measured(goals.work).value(QLatin1String("peakKib")).toDouble();
    const double smallPeak = measured(goals.workSmall).value(QLatin1String("peakKib")).toDouble();
    const bool allEnded = measured(goals.baseline).value(QLatin1String("exit")).toInt() == 0 &&
                          measured(goals.work).value(QLatin1String("exit")).toInt() == 0 &&
                          measured(goals.workSmall).value(QLatin1String("exit")).toInt() == 0;
    if (baselineWall <= 0 || workWall <= 0 || smallPeak <= 0 || !allEnded) {
        std::printf("%-38s not measured\n", goals.throughputLabel);
        return 1;
    }
    const double throughput = baselineWall / workWall;
    const double memory = largePeak / smallPeak;
    std::printf("%-38s %.2fx throughput (goal %.2fx) %s\n", goals.throughputLabel, throughput,
                goals.throughputGoal, throughput >= goals.throughputGoal ? "ok" : "BELOW GOAL");
    std::printf("%-38s %.2fx (%.1f / %.1f MiB, goal %.2fx) %s\n", goals.memoryLabel, memory,
                largePeak / 1024.0, smallPeak / 1024.0, goals.memoryGoal,
                memory <= goals.memoryGoal ? "ok" : "OVER BUDGET");
    return throughput >= goals.throughputGoal && memory <= goals.memoryGoal ? 0 : 1;
}

// The main of such a benchmark: as the child, prints child(arguments after "--child"); as the parent,
// runs the registered benchmarks (root only, for the namespaces) and returns report()'s status.
inline int main(
    int argc, char** argv, const char* name, const std::function<QJsonObject(const QStringList&)>& child,
    const std::function<int()>& report = [] { return 0; })
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--child")) {
        // The discovery log would drown the one line the parent reads.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::printf("%s\n", QJsonDocument(child(args.mid(2))).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    if (::geteuid() != 0) {
        std::printf("%s: skipped, the simulated LAN needs root (network namespaces)\n", name);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return report();
}

} // namespace SimLanBench
