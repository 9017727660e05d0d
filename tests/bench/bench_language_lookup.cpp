// Catalogue look-ups run for every label on a language change: compare one look-up through the
// language file with a bare QHash look-up of the same text (the floor).
#include "base/IniFile.h"
#include "base/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Built once through fixture(): writes a language file with 1,000 entries, ids 90000 to 90999
// under [PROMPT], and fills floor with the same texts, so both benchmarks fetch identical strings.
struct Fixture
{
    QTemporaryDir dir;
    QHash<int, QString> floor;

    Fixture()
    {
        QByteArray text = "[LANGUAGE]\nLanguage=Bench\nLangID=1031\n[PROMPT]\n";
        for (int id = 90000; id < 91000; ++id) {
            text += QByteArray::number(id) + "=Text number " + QByteArray::number(id) + "\n";
            floor.insert(id, QStringLiteral("Text number %1").arg(id));
        }
        QFile file(dir.filePath(QStringLiteral("bench.lng")));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        // The directory is set first, then the language named by the file's Language= line is
        // selected.
        setLanguageDirectory(dir.path());
        selectLanguageByName(QStringLiteral("Bench"));
    }
};

Fixture& fixture()
{
    // A function-local static, so the file is written once per process, by whichever benchmark
    // runs first, and the temporary folder lasts until exit.
    static Fixture f;
    return f;
}

void BM_HashLookupFloor(benchmark::State& state)
{
    auto& f = fixture();
    int id = 90000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.floor.value(id));
        // Cycles 90000 to 90999 and wraps, so every look-up hits an existing key.
        id = id == 90999 ? 90000 : id + 1;
    }
}
BENCHMARK(BM_HashLookupFloor);

void BM_CatalogueLookup(benchmark::State& state)
{
    // Called only so that the language file exists and is selected.
    fixture();
    int id = 90000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(langText(id, QStringLiteral("default")));
        id = id == 90999 ? 90000 : id + 1;
    }
}
BENCHMARK(BM_CatalogueLookup);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
