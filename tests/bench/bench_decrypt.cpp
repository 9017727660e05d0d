// Decrypting an export of the largest size the program reads, against the key derivation alone that
// every decryption must pay (600000 PBKDF2 rounds): the rest of the work (reading, line-break
// removal, Base64, AES-GCM, writing) should add little. Budget: at most 1.3 times the derivation.
#include "../support/DecryptFixtures.h"
#include "BenchRatios.h"
#include "configfile/ConfigTextDecryptor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return BenchRatios::runAndPrintRatios(&argc, argv,
                                          {{"decrypt 5 MiB file / key derivation alone", "BM_DecryptFile5MiB",
                                            "BM_KeyDerivationFloor", kBudget}});
}
