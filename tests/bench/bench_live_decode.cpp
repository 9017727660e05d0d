// Live video from simulated cameras at 1080p25 (needs root for the network namespaces; skipped
// otherwise): the camera library's decode-and-convert path against `ffmpeg -rtsp_transport tcp -i URL
// -pix_fmt rgb24 -f null -` on the same streams in the same run, for H.264, H.265 and four H.264
// streams at once. Our side plays kSeconds; ffmpeg then decodes as many pictures per stream (-frames:v),
// so both CPU times are for the same work even when the simulator's encoders fall behind. Figures: CPU time
// as a ratio to ffmpeg (budget 1.1x), pictures delivered against those sent (their RTP time stamps tell how
// many were sent between the first and the last one seen; goal 99 %), and the delay from capture (the time
// the camera's RTCP sender reports give a picture) to our callback, median and 99th percentile (goal: median
// 80 ms).
#include "SimLanBench.h"
#include "sdk/LiveStream.h"
#include "sdk/RtspAddress.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp so each ffmpeg inherits this process's environment.
extern char** environ;

namespace {

constexpr int kSeconds = 20;
constexpr int kFrameRate = 25;
// The RTP video clock of 90,000 ticks a second over 25 pictures gives 3,600 ticks between
// pictures.
constexpr qint64 kRtpTicksPerPicture = 90000 / kFrameRate;
constexpr double kCpuBudget = 1.1;
constexpr char kPassword[] = "Live-pass1";

// One measured configuration: name labels the benchmarks and keys the result cache, codec goes
// into the fleet, and streams is how many cameras play at once.
struct Case
{
    const char* name;
    const char* codec;
    int streams;
};
const Case kCases[] = {{"h264", "h264", 1}, {"h265", "h265", 1}, {"h264x4", "h264", 4}};

QString streamAddress(int camera)
{
    // Camera i answers at 198.18.0.(100 + i), the same address fleetFor gives device i.
    return QStringLiteral("rtsp://198.18.0.%1:554/stream0").arg(100 + camera);
}

// Sums user and system time for who, which is RUSAGE_SELF here.
double cpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one stream delivered while measured.
struct StreamTally
{
    // Guards every field, since runOurs switches measuring and reads the totals while pictures may
    // still arrive.
    QMutex mutex;
    // Pictures arriving while this is false are dropped, so start-up and shutdown stay out of the
    // figures.
    bool measuring = false;
    qint64 pictures = 0;
    // RTP time stamps of the first and the latest measured picture; -1 until a picture with a time
    // stamp arrives.
    qint64 firstTime = -1;
    qint64 lastTime = -1;
    qint64 gaps = 0; // pictures missing between two delivered ones, by their time stamps
    // Delay from the capture time in the camera's sender reports to the callback.
    std::vector<double> delaysMs;
    std::vector<double> ownDelaysMs; // from the picture's last packet to the callback

    // Gap example: lastTime 3600, next streamTime 14400 gives (14400 - 3600) / 3600 - 1 = 2
    // missing pictures; a stamp exactly one picture on, or older, adds nothing.
    void onPicture(const LivePicture& picture)
    {
        // Read before taking the lock, so waiting for the mutex does not add to the delay;
        // microseconds since the epoch, the scale captureUs and arrivalUs are subtracted on.
        const qint64 nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        QMutexLocker lock(&mutex);
        if (!measuring)
            return;
        ++pictures;
        // A negative time stamp still counts the picture but leaves it out of first, last and gap
        // tracking.
        if (picture.streamTime >= 0) {
            if (firstTime < 0)
                firstTime = picture.streamTime;
            else if (picture.streamTime > lastTime + kRtpTicksPerPicture)
                gaps += (picture.streamTime - lastTime) / kRtpTicksPerPicture - 1;
            lastTime = picture.streamTime;
        }
        // Zero or negative times mean the value is unknown, and that sample is skipped.
        if (picture.captureUs > 0)
            delaysMs.push_back(double(nowUs - picture.captureUs) / 1000.0);
        if (picture.arrivalUs > 0)
            ownDelaysMs.push_back(double(nowUs - picture.arrivalUs) / 1000.0);
    }
};

// Takes the values by copy so sorting leaves the caller's vector alone; returns -1 when empty; the
// index is floor(share * size) capped at the last one, so 100 values give index 50 for the median
// and 99 for p99.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Our path: every stream through LiveStream for kSeconds; the CPU this process spent meanwhile.
QJsonObject runOurs(int streams)
{
    // Heap-allocated so the tally pointer captured by each callback stays valid while the vector
    // grows.
    std::vector<std::unique_ptr<StreamTally>> tallies;
    std::vector<std::unique_ptr<LiveStream>> players;
    for (int i = 0; i < streams; ++i) {
        tallies.push_back(std::make_unique<StreamTally>());
        StreamTally* tally = tallies.back().get();
        players.push_back(std::make_unique<LiveStream>(
            RtspAddress::withCredentials(streamAddress(i), QStringLiteral("admin"), QLatin1String(kPassword)),
            [tally](const LivePicture& picture) { tally->onPicture(picture); }));
        // One stream that fails to start returns an empty object, which childRun turns into no
        // result at all.
        if (!players.back()->start())
            return {};
    }
    // Counting starts only after every stream has started, so all streams are measured over the
    // same window.
    for (auto& tally : tallies) {
        QMutexLocker lock(&tally->mutex);
        tally->measuring = true;
    }
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const auto wallStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    for (auto& tally : tallies) {
        QMutexLocker lock(&tally->mutex);
        tally->measuring = false;
    }
    // RUSAGE_SELF covers every thread of this process, so decoding threads are included.
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    int reopens = 0;
    // Reopen counts are read before each stream is stopped.
    for (auto& player : players) {
        reopens += player->reopenCount();
        player->stop();
    }
    qint64 pictures = 0;
    qint64 sent = 0;
    qint64 gaps = 0;
    std::vector<double> delays;
    std::vector<double> ownDelays;
    for (const auto& tally : tallies) {
        pictures += tally->pictures;
        // Pictures sent follow from the time stamp span: first 0 and last 36000 give 36000 / 3600
        // + 1 = 11.
        if (tally->firstTime >= 0)
            sent += (tally->lastTime - tally->firstTime) / kRtpTicksPerPicture + 1;
        gaps += tally->gaps;
        delays.insert(delays.end(), tally->delaysMs.begin(), tally->delaysMs.end());
        ownDelays.insert(ownDelays.end(), tally->ownDelaysMs.begin(), tally->ownDelaysMs.end());
    }
    return QJsonObject{{QStringLiteral("wall"), wall},
                       {QStringLiteral("cpu"), cpu},
                       {QStringLiteral("pictures"), double(pictures)},
                       {QStringLiteral("sent"), double(sent)},
                       {QStringLiteral("reopens"), reopens},
                       {QStringLiteral("gaps"), double(gaps)},
                       {QStringLiteral("delayMedianMs"), percentile(delays, 0.5)},
                       {QStringLiteral("delayP99Ms"), percentile(delays, 0.99)},
                       {QStringLiteral("delaySamples"), int(delays.size())},
                       {QStringLiteral("ownDelayMedianMs"), percentile(ownDelays, 0.5)},
                       {QStringLiteral("ownDelayP99Ms"), percentile(ownDelays, 0.99)}};
}

// The baseline: one ffmpeg per stream, all at once, each for that many pictures; their CPU together.
QJsonObject runFfmpeg(int streams, qint64 picturesPerStream)
{
    // Both stdout and stderr of every ffmpeg go to /dev/null so they cannot mix with the child's
    // one JSON line.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::vector<pid_t> pids;
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < streams; ++i) {
        const QByteArray url =
            RtspAddress::withCredentials(streamAddress(i), QStringLiteral("admin"), QLatin1String(kPassword));
        const QByteArray frames = QByteArray::number(picturesPerStream);
        // The pointers into url and frames stay valid because both live until the end of this loop
        // iteration, after posix_spawnp has copied them.
        const std::vector<const char*> argv = {"ffmpeg",
                                               "-nostdin",
                                               "-loglevel",
                                               "error",
                                               "-rtsp_transport",
                                               "tcp",
                                               "-i",
                                               url.constData(),
                                               "-frames:v",
                                               frames.constData(),
                                               "-pix_fmt",
                                               "rgb24",
                                               "-f",
                                               "null",
                                               "-",
                                               nullptr};
        pid_t pid = 0;
        // A stream whose ffmpeg never spawned is missing from pids and is already counted in
        // failed below.
        if (posix_spawnp(&pid, "ffmpeg", &quiet, nullptr, const_cast<char* const*>(argv.data()), environ) ==
            0)
            pids.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&quiet);
    double cpu = 0;
    int failed = int(streams - pids.size());
    for (const pid_t pid : pids) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // A non-zero exit or death by signal counts as one failure.
        failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return QJsonObject{
        {QStringLiteral("wall"), wall}, {QStringLiteral("cpu"), cpu}, {QStringLiteral("exit"), failed}};
}

// Runs our side first, then ffmpeg for the average pictures each stream delivered: 4 streams with
// 1,998 pictures give 499 per ffmpeg, so both sides decode about the same work.
QJsonObject childRun(const QStringList& args)
{
    const int streams = args.value(0).toInt();
    // A missing or non-positive stream count gives an empty result, which reads as not measured.
    if (streams < 1)
        return {};
    const QJsonObject ours = runOurs(streams);
    const qint64 pictures = qint64(ours.value(QLatin1String("pictures")).toDouble()) / streams;
    // No pictures delivered means ffmpeg would have nothing to match, so the run is reported as
    // not measured.
    if (pictures < 1)
        return {};
    return QJsonObject{{QStringLiteral("ours"), ours},
                       {QStringLiteral("ffmpeg"), runFfmpeg(streams, pictures)}};
}

// The fleet always holds four 1080p cameras at kFrameRate in the case's codec, whatever the stream
// count; only the first c.streams are played.
QByteArray fleetFor(const Case& c)
{
    QJsonArray devices;
    for (int i = 0; i < 4; ++i)
        devices.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("IPC")},
            {QStringLiteral("mac"), QStringLiteral("aa:bb:cc:02:00:%1").arg(i, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("ip"), QStringLiteral("198.18.0.%1").arg(100 + i)},
            {QStringLiteral("password"), QLatin1String(kPassword)},
            {QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("codec"), QLatin1String(c.codec)},
                                                 {QStringLiteral("mainWidth"), 1920},
                                                 {QStringLiteral("mainHeight"), 1080},
                                                 {QStringLiteral("frameRate"), kFrameRate}}}});
    // The devices array is wrapped in an object under the key "devices".
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson();
}

// Each case runs once on a LAN of its own; the benchmarks read the cached result.
const QJsonObject& resultOf(const Case& c)
{
    // Keyed by case name; a failed run is cached as an empty object too, so it is not retried for
    // the other benchmark of the same case.
    static std::map<std::string, QJsonObject> results;
    auto found = results.find(c.name);
    if (found != results.end())
        return found->second;
    // The folder and fleet file are removed on return, after runChild has finished with them.
    QTemporaryDir dir;
    const QString fleet = dir.filePath(QStringLiteral("fleet.json"));
    QFile file(fleet);
    QJsonObject result;
    // The child runs only when the fleet file was written and flushed; otherwise the cached result
    // stays empty.
    if (file.open(QIODevice::WriteOnly) && file.write(fleetFor(c)) > 0 && file.flush())
        result = SimLanBench::runChild({QStringLiteral("--fleet"), fleet}, {QString::number(c.streams)});
    return results[c.name] = result;
}

// Both benchmarks of a case share one cached run; the extra counters appear only on the "ours"
// row, after reportMeasured accepts the result.
void report(benchmark::State& state, const Case& c, const char* who)
{
    const QJsonObject& result = resultOf(c);
    if (!SimLanBench::reportMeasured(state, result, who))
        return;
    const QJsonObject ours = result.value(QLatin1String("ours")).toObject();
    if (QLatin1String(who) == QLatin1String("ours")) {
        const double sent = ours.value(QLatin1String("sent")).toDouble();
        state.counters["pictures"] = ours.value(QLatin1String("pictures")).toDouble();
        state.counters["delivered_pct"] =
            sent > 0 ? 100.0 * ours.value(QLatin1String("pictures")).toDouble() / sent : 0;
        state.counters["delay_med_ms"] = ours.value(QLatin1String("delayMedianMs")).toDouble();
        state.counters["delay_p99_ms"] = ours.value(QLatin1String("delayP99Ms")).toDouble();
        state.counters["reopens"] = ours.value(QLatin1String("reopens")).toInt();
        state.counters["gaps"] = ours.value(QLatin1String("gaps")).toDouble();
    }
}

// Registers one "ffmpeg" and one "ours" benchmark per case, named such as BM_Live_h264x4_ours; the
// lambda keeps a reference into the static kCases array and a string literal, both outliving the
// run.
void registerCases()
{
    for (const Case& c : kCases) {
        for (const char* who : {"ffmpeg", "ours"}) {
            const std::string name = std::string("BM_Live_") + c.name + "_" + who;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&c, who](benchmark::State& state) { report(state, c, who); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
}

// Returns 1 when any case is unmeasured, uses over 1.1x of ffmpeg's CPU, or delivers under 99 % of
// the pictures sent.
int printSummary()
{
    int status = 0;
    for (const Case& c : kCases) {
        const QJsonObject& result = resultOf(c);
        const QJsonObject ours = result.value(QLatin1String("ours")).toObject();
        const double baseline =
            result.value(QLatin1String("ffmpeg")).toObject().value(QLatin1String("cpu")).toDouble();
        const double sent = ours.value(QLatin1String("sent")).toDouble();
        // A case without a baseline or without time stamps cannot give a ratio and counts as
        // failed.
        if (baseline <= 0 || sent <= 0) {
            std::printf("live %-8s not measured\n", c.name);
            status = 1;
            continue;
        }
        const double ratio = ours.value(QLatin1String("cpu")).toDouble() / baseline;
        const double delivered = 100.0 * ours.value(QLatin1String("pictures")).toDouble() / sent;
        std::printf(
            "live %-8s %.2fx CPU of ffmpeg (budget %.2fx) %s; %.1f %% of pictures delivered (goal 99 %%); "
            "delay capture to callback median %.0f ms, p99 %.0f ms (%d samples), of which last packet to "
            "callback median %.1f ms, p99 %.1f ms\n",
            c.name, ratio, kCpuBudget, ratio <= kCpuBudget ? "ok" : "OVER BUDGET", delivered,
            ours.value(QLatin1String("delayMedianMs")).toDouble(),
            ours.value(QLatin1String("delayP99Ms")).toDouble(),
            ours.value(QLatin1String("delaySamples")).toInt(),
            ours.value(QLatin1String("ownDelayMedianMs")).toDouble(),
            ours.value(QLatin1String("ownDelayP99Ms")).toDouble());
        // The delay figures are printed only; the status depends on CPU and delivery alone.
        if (ratio > kCpuBudget || delivered < 99.0)
            status = 1;
    }
    return status;
}

} // namespace

// The benchmarks are registered before handing control to SimLanBench::main with the child entry
// point and the summary.
int main(int argc, char** argv)
{
    registerCases();
    return SimLanBench::main(argc, argv, "bench_live_decode", &childRun, &printSummary);
}
