// Decrypting an export of the largest size the program reads, against the key derivation alone that
// every decryption must pay (600000 PBKDF2 rounds): the rest of the work (reading, line-break
// removal, Base64, AES-GCM, writing) should add little. Budget: at most 1.3 times the derivation.
#include "../support/DecryptFixtures.h"
#include "configfile/ConfigTextDecryptor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr double kBudget = 1.3;

struct Fixture
{
    QTemporaryDir dir;
    QString input;

    Fixture() : input(dir.filePath(QStringLiteral("export.cfg")))
    {
        using namespace DecryptFixtures;
        // Plain bytes whose Base64 in 76-character CRLF lines just fits the file limit.
        const int plainBytes = int(ConfigTextDecryptor::kMaxFileBytes / 78 * 76 / 4 * 3) - 64;
        QByteArray plain(plainBytes, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char('a' + i % 26);
        QByteArray text = base64Text(currentScheme(plain, pbkdf2Key("secret", kSalt, 600000)), 76, "\r\n");
        text += QByteArray(int(ConfigTextDecryptor::kMaxFileBytes) - text.size(), '\n');
        writeBytes(input, text);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_KeyDerivationFloor(benchmark::State& state)
{
    const ConfigTextDecryptor decryptor{DecryptSettings{}};
    for (auto _ : state)
        benchmark::DoNotOptimize(decryptor.deriveKey("secret"));
}
BENCHMARK(BM_KeyDerivationFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_DecryptFile5MiB(benchmark::State& state)
{
    const QString input = fixture().input;
    const ConfigTextDecryptor decryptor{DecryptSettings{}};
    for (auto _ : state) {
        if (decryptor.decryptFile(input, "secret") != DecryptOk)
            state.SkipWithError("decryption failed");
    }
}
BENCHMARK(BM_DecryptFile5MiB)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Keeps the wall and CPU time per iteration of each benchmark (by name without arguments) for the
// ratios printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            Times& times = byName[name.substr(0, name.find('/'))];
            times.wall = run.GetAdjustedRealTime();
            times.cpu = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Times
    {
        double wall = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> byName;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto floor = reporter.byName.find("BM_KeyDerivationFloor");
    const auto work = reporter.byName.find("BM_DecryptFile5MiB");
    if (floor == reporter.byName.end() || work == reporter.byName.end() || floor->second.cpu <= 0)
        return 1;
    // CPU time decides: on a shared machine the wall time also measures the neighbours.
    const double cpuRatio = work->second.cpu / floor->second.cpu;
    const double wallRatio = work->second.wall / floor->second.wall;
    std::printf("decrypt 5 MiB file / key derivation alone: %.3fx CPU, %.3fx wall (budget %.2fx) %s\n",
                cpuRatio, wallRatio, kBudget, cpuRatio <= kBudget ? "OK" : "OVER BUDGET");
    return cpuRatio <= kBudget ? 0 : 1;
}
