// The recovery upload of a 256 MB image to 8 simulated recorders at once (needs root for the network
// namespaces; skipped otherwise): the upgrade pool with its recovery job against a plain socket copy of
// the same bytes (the same hello, then read() and send() in a loop, one thread per recorder) in the
// same run (goal: throughput at least 0.9x of the copy's), and the pool's peak memory with a 64 MB and a
// 256 MB image (goal: within 10 %). Images are made at run time in a temporary folder and removed.
#include "ProcessMeasure.h"
#include "SimLanBench.h"
#include "nvr/raw/NvrRawCodec.h"
#include "nvr/raw/NvrRecoveryCodec.h"
#include "nvr/upgrade/NvrUpgradeRun.h"
#include "sdk/ZvNvrSdk.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecorders = 8;
constexpr qint64 kLargeImage = 256LL << 20;
constexpr qint64 kSmallImage = 64LL << 20;
constexpr double kThroughputGoal = 0.9;
constexpr double kMemoryGoal = 1.10;
constexpr char kPassword[] = "Admin12345";
constexpr std::array<quint8, 6> kAdapterMac = {0x02, 0x18, 0x00, 0x00, 0x00, 0x10};

QString addressOf(int index)
{
    return QStringLiteral("198.18.0.%1").arg(60 + index);
}

// Recorders that refuse the library's login (another protocol revision): every upgrade takes port 9527.
QByteArray fleet()
{
    QJsonArray devices;
    for (int i = 0; i < kRecorders; ++i)
        devices.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("NVR")},
            {QStringLiteral("mac"), QStringLiteral("02:18:99:00:00:%1").arg(i + 1, 2, 16, QLatin1Char('0'))},
            {QStringLiteral("ip"), addressOf(i)},
            {QStringLiteral("mask"), QStringLiteral("255.255.255.0")},
            {QStringLiteral("active"), true},
            {QStringLiteral("password"), QString::fromLatin1(kPassword)},
            {QStringLiteral("http"), QJsonObject{{QStringLiteral("protocol"), 2}}}});
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson();
}

bool writeImage(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 31 + i / 977);
    for (qint64 written = 0; written < size; written += chunk.size())
        if (file.write(chunk) != chunk.size())
            return false;
    return true;
}

// "--pool IMAGE": the upgrade pool, all recorders at once; exit 0 when every one succeeded.
int runPool(const QString& image)
{
    Zv_Nvr_Sdk_Init();
    QList<UpgradeParam> params;
    for (int i = 0; i < kRecorders; ++i) {
        UpgradeParam param;
        param.address = addressOf(i);
        param.mac = QStringLiteral("02:18:99:00:00:%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        param.filePath = image;
        params.append(param);
    }
    NvrRecoveryContext context;
    context.adapterMacs = {kAdapterMac};
    context.deviceText = NvrRaw::kDefaultDeviceText;
    NvrUpgradeRun run;
    int failed = -1;
    QObject::connect(&run, &NvrUpgradeRun::finished,
                     [&](const QString&, const QString&, int, int, int fail) { failed = fail; });
    run.start(
        params,
        NvrUpgradeRun::libraryJob(NvrLogin{QStringLiteral("admin"), QString::fromLatin1(kPassword)}, context),
        kRecorders);
    while (failed < 0)
        SimLanBench::spin(50);
    return failed == 0 ? 0 : 1;
}

// One recorder of "--copy": the hello, the size, then read() and send() until the file is out.
bool copyTo(const QString& address, const QString& image)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(NvrRecovery::kPort);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &peer.sin_addr);
    QFile file(image);
    NvrRecovery::Hello hello;
    hello.mac = kAdapterMac;
    hello.user = "admin";
    hello.authentication = NvrRaw::authenticationField(kPassword, NvrRaw::kDefaultDeviceText);
    QByteArray head;
    char answer[4];
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 &&
              file.open(QIODevice::ReadOnly) && NvrRecovery::buildHello(hello, head) &&
              ::send(fd, head.constData(), head.size(), 0) == head.size() &&
              ::recv(fd, answer, 4, MSG_WAITALL) == 4;
    head = NvrRecovery::buildSize(quint32(file.size()));
    ok = ok && ::send(fd, head.constData(), head.size(), 0) == head.size();
    std::vector<char> buffer(256 * 1024);
    const int in = file.handle();
    for (ssize_t n = 0; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t sent = 0; ok && sent < n;) {
            const ssize_t m = ::send(fd, buffer.data() + sent, size_t(n - sent), 0);
            ok = m > 0;
            sent += m;
        }
    }
    ::shutdown(fd, SHUT_WR);
    ok = ok && ::recv(fd, answer, 4, MSG_WAITALL) >= 0;
    ::close(fd);
    return ok;
}

int runCopy(const QString& image)
{
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int i = 0; i < kRecorders; ++i)
        threads.emplace_back([&, i] { failed += copyTo(addressOf(i), image) ? 0 : 1; });
    for (std::thread& thread : threads)
        thread.join();
    return failed == 0 ? 0 : 1;
}

// Inside the simulated LAN: each mode runs as a process of its own, so that its peak memory is its own.
QJsonObject childRun()
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    if (!writeImage(large, kLargeImage) || !writeImage(small, kSmallImage) ||
        !QFile(empty).open(QIODevice::WriteOnly))
        return {};
    const QString self = QCoreApplication::applicationFilePath();
    const auto mode = [&](const char* name, const QString& image) {
        return QStringList{self, QLatin1String(name), image};
    };
    // Each side runs twice, alternating, and keeps its faster run: the first run after writing the
    // images competes with their write-back, and neighbours on a shared machine come and go.
    const auto faster = [](const ProcessMeasure::Measured& a, const ProcessMeasure::Measured& b) {
        return b.exitCode == 0 && (a.exitCode != 0 || b.wallSeconds < a.wallSeconds) ? b : a;
    };
    ProcessMeasure::Measured baseline = ProcessMeasure::measure(mode("--copy", large), empty);
    ProcessMeasure::Measured ours = ProcessMeasure::measure(mode("--pool", large), empty);
    baseline = faster(baseline, ProcessMeasure::measure(mode("--copy", large), empty));
    ours = faster(ours, ProcessMeasure::measure(mode("--pool", large), empty));
    const ProcessMeasure::Measured oursSmall = ProcessMeasure::measure(mode("--pool", small), empty);
    return QJsonObject{{QStringLiteral("copy"), ProcessMeasure::toJson(baseline)},
                       {QStringLiteral("pool"), ProcessMeasure::toJson(ours)},
                       {QStringLiteral("poolSmall"), ProcessMeasure::toJson(oursSmall)}};
}

QJsonObject runOnLan()
{
    return SimLanBench::runChildOnceWithFleet(fleet());
}

void report(benchmark::State& state, const char* who)
{
    SimLanBench::reportMeasured(state, runOnLan(), who);
}

void BM_PlainSocketCopy8x256MB(benchmark::State& state)
{
    report(state, "copy");
}
BENCHMARK(BM_PlainSocketCopy8x256MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecoveryUpload8x256MB(benchmark::State& state)
{
    report(state, "pool");
}
BENCHMARK(BM_RecoveryUpload8x256MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecoveryUpload8x64MB(benchmark::State& state)
{
    report(state, "poolSmall");
}
BENCHMARK(BM_RecoveryUpload8x64MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int summary()
{
    return SimLanBench::printThroughputAndMemory(
        runOnLan(), {"copy", "pool", "poolSmall", "recovery upload 8 x 256 MB vs copy",
                     "peak memory 256 MB / 64 MB image", kThroughputGoal, kMemoryGoal});
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc == 3 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--pool" || mode == "--copy") {
        QCoreApplication app(argc, argv);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QString image = QString::fromLocal8Bit(argv[2]);
        return mode == "--pool" ? runPool(image) : runCopy(image);
    }
    return SimLanBench::main(
        argc, argv, "bench_nvr_recovery", [](const QStringList&) { return childRun(); }, summary);
}
