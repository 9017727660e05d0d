// Upgrading 200 simulated cameras with a 64 MB image, 20 at a time (needs root for the network
// namespaces; skipped otherwise): `kestrix-cli upgrade` against curl uploading the same file to the
// same cameras with --parallel --parallel-max 20 in the same run (goal: throughput at least 0.8x of
// curl's), and the CLI's peak memory with an 8 MB and a 64 MB image (goal: within 10 %).
// The measurement runs in a child of this program inside scripts/simlan, which prints one JSON line.
#include "ProcessMeasure.h"
#include "SimLanBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kCameras = 200;
// This is 67,108,864 bytes, and kSmallImage is 8,388,608 bytes; both are whole multiples of the 1
// MiB chunk that writeImage writes.
constexpr qint64 kLargeImage = 64LL << 20;
constexpr qint64 kSmallImage = 8LL << 20;
constexpr double kThroughputGoal = 0.8;
// This is the largest allowed ratio of peak memory with the 64 MB image to peak memory with the 8
// MB image, as the summary line pairs them.
constexpr double kMemoryGoal = 1.10;
constexpr char kPassword[] = "Admin12345";

QString macOf(int index)
{
    // The index is split into two hex bytes, so index 199 gives the suffix 00:C7; fleet()
    // lower-cases the result, while the --mac arguments keep the upper-case form.
    return QStringLiteral("02:18:77:00:%1:%2")
        .arg(index / 256, 2, 16, QLatin1Char('0'))
        .arg(index % 256, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString addressOf(int index)
{
    return QStringLiteral("198.18.0.%1").arg(20 + index);
}

// The fleet has one active IPC entry per camera, with the same MAC and address scheme and the same
// password that childRun hands to the uploads, so both sides name the same devices.
QByteArray fleet()
{
    QJsonArray devices;
    for (int i = 0; i < kCameras; ++i)
        devices.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("IPC")},
                                   {QStringLiteral("mac"), macOf(i).toLower()},
                                   {QStringLiteral("ip"), addressOf(i)},
                                   {QStringLiteral("mask"), QStringLiteral("255.255.255.0")},
                                   {QStringLiteral("active"), true},
                                   {QStringLiteral("password"), QString::fromLatin1(kPassword)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson();
}

// The file is written in whole 1 MiB chunks, so any size is rounded up to the next MiB; both image
// sizes used here come out exact.
bool writeImage(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, '\0');
    // The byte pattern i * 31 + i / 977, truncated to char, makes the image non-constant across
    // the chunk.
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 31 + i / 977);
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk);
    return true;
}

// Inside the simulated LAN: the same uploads by curl and by the CLI, then the CLI with a smaller image.
QJsonObject childRun()
{
    const QString binDir = QCoreApplication::applicationDirPath();
    // The directory and both images live until childRun returns, which is after all three
    // measurements have finished.
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    const QString passwordPath = dir.filePath(QStringLiteral("password"));
    const QString curlConfig = dir.filePath(QStringLiteral("curl.conf"));
    QFile password(passwordPath);
    QFile config(curlConfig);
    // If any file cannot be created, the result is an empty object and no measurement runs.
    if (!writeImage(large, kLargeImage) || !writeImage(small, kSmallImage) ||
        !password.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
        return {};
    password.write(QByteArray(kPassword) + '\n');
    password.close();
    // Headers add up over the whole file, so the one header and the method are given once.
    config.write(QByteArray("user = \"admin:") + kPassword +
                 "\"\ndigest\nrequest = \"POST\"\nheader = \"Content-Type: application/octet-stream\"\n");
    // Each camera gets a --mac pair for the CLI and one url, upload-file and output group in the
    // curl config, written in the same camera order.
    QStringList macs;
    for (int i = 0; i < kCameras; ++i) {
        macs << QStringLiteral("--mac") << macOf(i);
        config.write("url = \"http://" + addressOf(i).toLatin1() +
                     "/cgi-bin/kx.cgi?action=set.system.upgrade&format=json&keepconfig=1\"\n"
                     "upload-file = \"" +
                     large.toLocal8Bit() + "\"\noutput = \"/dev/null\"\n");
    }
    config.close();
    // --parallel-max 20 matches the CLI's --max 20, so both sides keep at most 20 uploads in
    // flight.
    const QStringList curl{QStringLiteral("/usr/bin/curl"),
                           QStringLiteral("--silent"),
                           QStringLiteral("--parallel"),
                           QStringLiteral("--parallel-max"),
                           QStringLiteral("20"),
                           QStringLiteral("--config"),
                           curlConfig};
    // The lambda builds the same command line for either image, followed by all 200 --mac
    // arguments.
    const auto cli = [&](const QString& image) {
        return QStringList{binDir + QStringLiteral("/kestrix-cli"),
                           QStringLiteral("upgrade"),
                           QStringLiteral("--firmware"),
                           image,
                           QStringLiteral("--max"),
                           QStringLiteral("20"),
                           QStringLiteral("--wait"),
                           QStringLiteral("10")} +
               macs;
    };
    // The three runs go one after another, curl first, each with the same password file.
    const ProcessMeasure::Measured baseline = ProcessMeasure::measure(curl, passwordPath);
    const ProcessMeasure::Measured ours = ProcessMeasure::measure(cli(large), passwordPath);
    const ProcessMeasure::Measured oursSmall = ProcessMeasure::measure(cli(small), passwordPath);
    // The keys curl, cli and cliSmall must match the names that report and summary look up.
    return QJsonObject{{QStringLiteral("curl"), ProcessMeasure::toJson(baseline)},
                       {QStringLiteral("cli"), ProcessMeasure::toJson(ours)},
                       {QStringLiteral("cliSmall"), ProcessMeasure::toJson(oursSmall)}};
}

// The three benchmarks and the summary all come through here with the same fleet.
QJsonObject runOnLan()
{
    return SimLanBench::runChildOnceWithFleet(fleet());
}

void report(benchmark::State& state, const char* who)
{
    SimLanBench::reportMeasured(state, runOnLan(), who);
}

void BM_CurlUploadParallel20(benchmark::State& state)
{
    report(state, "curl");
}
// With UseManualTime and one iteration, the reported time is the one reportMeasured sets, not the
// wall time of this call, which spans the whole LAN run.
BENCHMARK(BM_CurlUploadParallel20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliUpgrade200Cameras64MB(benchmark::State& state)
{
    report(state, "cli");
}
BENCHMARK(BM_CliUpgrade200Cameras64MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliUpgrade200Cameras8MB(benchmark::State& state)
{
    report(state, "cliSmall");
}
BENCHMARK(BM_CliUpgrade200Cameras8MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int summary()
{
    // Throughput of cli is checked against curl with kThroughputGoal, and the peak memory of cli
    // against cliSmall with kMemoryGoal.
    return SimLanBench::printThroughputAndMemory(
        runOnLan(), {"curl", "cli", "cliSmall", "upgrade of 200 cameras, 64 MB vs curl",
                     "peak memory 64 MB / 8 MB image", kThroughputGoal, kMemoryGoal});
}

} // namespace

int main(int argc, char** argv)
{
    // SimLanBench::main is given the child entry, whose argument list is ignored, and the summary.
    return SimLanBench::main(
        argc, argv, "bench_upgrade_lan", [](const QStringList&) { return childRun(); }, summary);
}
