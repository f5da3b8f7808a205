// Times what the history window does on activation with a full results log of 10,001
// records (7.7 MB): loading the records, and loading plus listing them through the
// filters, against a plain read of the same file. After Google Benchmark's own table it
// prints each as a ratio of times: how many plain reads one activation costs.
//
//   history_bench [Google Benchmark options]
#include "lounge/race/ResultRecord.h"
#include "lounge/race/ResultsHistory.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

// The three tables are indexed by record number modulo their lengths (5, 6 and 4), so the
// combinations keep shifting across the log; record 7, for example, gets track 7 % 5 = 2 "Old
// Town", mode 7 % 6 = 1 "2" and car 7 % 4 = 3 "Falcon *".
const char* const kTracks[] = {"Dune Sprint", "Meadow Ring", "Old Town", "Marina Loop", "Red Canyon"};
const char* const kModes[] = {"1", "2", "33", "44", "21", "Fwd / M"};
const char* const kCars[] = {"Rover", "Rover *", "Hawk", "Falcon *"};

// Builds the log once, on the first call, through the function-local static; every later call
// returns the same path, so each benchmark below calls it before its timing loop and the build is
// never timed.
const fs::path& logFile()
{
    static const fs::path file = [] {
        // The process id keeps two runs at once from writing into the same folder.
        const fs::path folder = fs::temp_directory_path() / ("history_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path path = folder / kResultsLogFile;
        std::ofstream out(path, std::ios::binary);
        // Writes kHistoryMaxRecords serialised records back to back, which is the full log the
        // load and parse calls below read.
        for (std::size_t i = 0; i < kHistoryMaxRecords; ++i) {
            ResultRecord record;
            // i % 41 - 20 spreads the first integer over -20 to 20.
            record.integers[0] = static_cast<int32_t>(i % 41) - 20;
            record.track = kTracks[i % std::size(kTracks)];
            record.mode = kModes[i % std::size(kModes)];
            record.carDescription = kCars[i % std::size(kCars)];
            record.carCode = std::to_string(i % 30);
            record.laps = std::to_string(i % 9);
            // Times run from "60.25" to "159.25".
            record.time = std::to_string(60 + i % 100) + ".25";
            record.carType = i % 2 ? "Mod" : "Stock";
            record.partIds[0] = "0101";
            const auto bytes = serialise(record);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        return path;
    }();
    return file;
}

// Baseline for every ratio: it opens the file, sizes a buffer to it and reads it whole; printRatio
// looks it up under the name "plainRead", so renaming it drops every ratio line.
void plainRead(benchmark::State& state)
{
    const fs::path& file = logFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond);

void loadRecords(benchmark::State& state)
{
    const std::string file = logFile().string();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadResultsHistory(file));
}
BENCHMARK(loadRecords)->Unit(benchmark::kMillisecond);

// The file is read once, before the loop, so only parsing is timed; this row gets no ratio line.
void parseOnly(benchmark::State& state)
{
    std::ifstream in(logFile(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(logFile())), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseResultsLog(bytes, kHistoryMaxRecords));
}
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);

void loadAndListAll(benchmark::State& state)
{
    const std::string file = logFile().string();
    for (auto _ : state) {
        const auto records = loadResultsHistory(file);
        // A default-constructed filter is passed, which the ratio line reports as listing every
        // record.
        benchmark::DoNotOptimize(historyRows(records, HistoryFilter{}));
    }
}
BENCHMARK(loadAndListAll)->Unit(benchmark::kMillisecond);

void loadAndFilter(benchmark::State& state)
{
    const std::string file = logFile().string();
    // The filter is built outside the loop, so only loading and filtering are timed.
    HistoryFilter filter;
    filter.car = "Rover";
    filter.direction = kForward;
    filter.damage = kOn;
    for (auto _ : state) {
        const auto records = loadResultsHistory(file);
        benchmark::DoNotOptimize(historyRows(records, filter));
    }
}
BENCHMARK(loadAndFilter)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    // Keeps the adjusted real time of each plain iteration run that did not fail, skipping
    // aggregate rows, then prints the usual table unchanged.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by benchmark name; with repetitions a later run overwrites an earlier one.
    std::map<std::string, double> times;
};

// Prints nothing when either time is absent, as when a benchmark filter leaves one out, or when
// the baseline is zero; 30 ms against 6 ms prints 5.00x.
void printRatio(const RatioReporter& reporter, const std::string& ours, const char* what)
{
    const auto a = reporter.times.find(ours), b = reporter.times.find("plainRead");
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    std::printf("%-36s %6.2fx  (%s / plainRead)\n", what, a->second / b->second, ours.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Consumes Google Benchmark's own options from argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCost against reading the file (time of ours / time of a plain read)\n");
    printRatio(reporter, "loadRecords", "load 10,001 records");
    printRatio(reporter, "loadAndListAll", "load and list every record");
    printRatio(reporter, "loadAndFilter", "load and filter");
    benchmark::Shutdown();
    // Removes the per-process folder; if no benchmark ran, this call is the one that builds the
    // log, just before deleting it.
    fs::remove_all(logFile().parent_path());
    return 0;
}
