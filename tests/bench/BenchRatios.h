#pragma once

// Benchmarks show their budgets as ratios against a baseline measured in the same run. This reporter
// keeps the CPU and wall time per iteration of every benchmark (by name without its arguments) and,
// after the table, prints one line per (work, baseline) pair. CPU time decides: on a shared machine the
// wall time also measures the neighbours.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchRatios {

struct Pair
{
    const char* label;
    const char* work;     // benchmark name without arguments, e.g. "BM_DecryptFile5MiB"
    const char* baseline; // the floor it is compared with
    double budget;        // the largest ratio that meets the target
};

class Reporter : public benchmark::ConsoleReporter
{
public:
    struct Times
    {
        double cpu = 0;
        double wall = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            m_times[name.substr(0, name.find('/'))] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the pairs; 0 when every measured ratio is within its budget, 1 otherwise or when one is missing.
    int printRatios(const std::vector<Pair>& pairs) const
    {
        int status = 0;
        for (const Pair& pair : pairs) {
            const auto work = m_times.find(pair.work);
            const auto floor = m_times.find(pair.baseline);
            if (work == m_times.end() || floor == m_times.end() || floor->second.cpu <= 0) {
                std::printf("%-40s not measured\n", pair.label);
                status = 1;
                continue;
            }
            const double cpuRatio = work->second.cpu / floor->second.cpu;
            const double wallRatio = floor->second.wall > 0 ? work->second.wall / floor->second.wall : 0;
            const bool within = cpuRatio <= pair.budget;
            std::printf("%-40s %.2fx CPU, %.2fx wall (budget %.2fx) %s\n", pair.label, cpuRatio, wallRatio,
                        pair.budget, within ? "ok" : "OVER BUDGET");
            if (!within)
                status = 1;
        }
        return status;
    }

private:
    std::map<std::string, Times> m_times;
};

// Runs every registered benchmark with the reporter and prints the pairs; returns the exit status.
inline int runAndPrintRatios(int* argc, char** argv, const std::vector<Pair>& pairs)
{
    benchmark::Initialize(argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.printRatios(pairs);
}

} // namespace BenchRatios
