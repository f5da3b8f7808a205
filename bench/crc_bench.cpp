// Times the scan's CRC (getcrc, in the processor's best method and in the table method)
// against zlib's crc32 on 4 KiB, 1 MiB and 64 MiB buffers, and a whole game-file scan
// of a folder of game-sized files against plain reads of the same files. After Google
// Benchmark's own table it prints each comparison as a ratio of times.
//
//   crc_bench [Google Benchmark options]
#include "lounge/MainState.h"
#include "lounge/TextCodecs.h"
#include "lounge/race/Crc32.h"
#include "lounge/race/GameFileScan.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

// Builds 64 MiB of bytes on the first call, from a generator with the fixed seed 1, so every run
// measures the same data. The buffer is filled eight bytes at a time, and 64 MiB divides by eight,
// so no byte is left unset.
const std::vector<unsigned char>& buffer()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(64u << 20);
        std::mt19937_64 random(1);
        for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
            const uint64_t word = random();
            std::memcpy(&b[i], &word, 8);
        }
        return b;
    }();
    return bytes;
}

// Times crc32Update with the method it picks by default, starting from 0xFFFFFFFF, over the first
// `size` bytes of the shared buffer.
void crcBest(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const unsigned char* data = buffer().data();  // made before the timing starts
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32Update(0xFFFFFFFFu, data, size));
    // Bytes per iteration times iterations lets the table show the throughput beside the time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void crcTable(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const unsigned char* data = buffer().data();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32Update(0xFFFFFFFFu, data, size, CrcMethod::Table));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void zlibCrc(benchmark::State& state)
{
    // zlib's crc32 starts from 0; 64 MiB fits easily in uInt.
    const auto size = static_cast<uInt>(state.range(0));
    const unsigned char* data = buffer().data();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32(0, data, size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The three sizes (4096, 1048576 and 67108864 bytes) are the argument suffixes that main looks up
// by name.
BENCHMARK(crcBest)->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(crcTable)->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(zlibCrc)->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20);

// A game folder of 24 files from 64 KiB to 16 MiB (about 130 MiB) with its CRC list.
struct GameFolder {
    // File i is taken from the shared buffer at offset i, starting at 64 KiB and growing by half
    // each time up to 16 MiB (65536, 98304, 147456 bytes and so on), so the files differ and stay
    // inside the 64 MiB buffer.
    GameFolder()
    {
        root = fs::temp_directory_path() / ("crc-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "game" / "gamedata");
        std::string list;
        std::size_t size = 64u << 10;
        for (int i = 0; i < 24; ++i, size = std::min<std::size_t>(size * 3 / 2, 16u << 20)) {
            const std::string name = "file" + std::to_string(i) + ".dat";
            const fs::path path = root / "game" / "gamedata" / name;
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(buffer().data() + i), static_cast<std::streamsize>(size));
            files.push_back(path);
            bytes += size;
            // Each listed CRC is computed from the same bytes that were written, so a correct scan
            // finds no errors.
            list += record("gamedata\\", name, crc32Update(0xFFFFFFFFu, buffer().data() + i, size));
        }
        std::ofstream(root / kGame2CrcList, std::ios::binary) << list;
        // The CRC of the list itself is put among the accepted ones, so the scan takes the list as
        // valid.
        tables.acceptedListCrcs = {getcrc(list)};
        state.installFolder = root.string() + "/";
        state.gameFolder = (root / "game").string() + "/";
        state.scanGame = "AX";
    }
    ~GameFolder() { fs::remove_all(root); }

    // Makes a 101-byte field: a length byte, then the passenc-coded text, then zero padding.
    static std::string field(const std::string& text)
    {
        const std::string coded = passenc(text);
        std::string out(101, '\0');
        out[0] = static_cast<char>(coded.size());
        out.replace(1, coded.size(), coded);
        return out;
    }
    // A record is two fields, two zero bytes and the CRC low byte first, so 0x11223344 adds 44 33
    // 22 11 and each record is 208 bytes.
    static std::string record(const std::string& folder, const std::string& name, uint32_t crc)
    {
        std::string out = field(folder) + field(name) + std::string(2, '\0');
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(crc >> (8 * i));
        return out;
    }

    fs::path root;
    std::vector<fs::path> files;
    std::size_t bytes = 0;
    ScanTables tables;
    MainState state;
};

// The folder is built on first use, so its files are written only when a scan benchmark runs, and
// the destructor of the static removes them at exit.
GameFolder& gameFolder()
{
    static GameFolder folder;
    return folder;
}

// Counts the scan's CRC messages and drops everything else, so screen output does not enter the
// timing.
class SilentView : public ScanView {
public:
    void crcmess(const std::string&) override { ++lines; }
    void messageBox(const std::string&) override {}
    void enableCreateAndJoin() override {}
    int lines = 0;
};

void gameFileScan(benchmark::State& state)
{
    GameFolder& folder = gameFolder();
    const GameFileScan scan(folder.tables);
    SilentView view;
    // Any nonzero result marks the run as failed instead of timing a scan that found errors.
    for (auto _ : state)
        if (scan.crcscan(folder.state, kGame2CrcList, view) != 0)
            state.SkipWithError("the scan found errors");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder.bytes));
}

// Reads every file in 1 MiB pieces and adds the first byte of each piece, so the reads cannot be
// optimized away. This gives the floor that the scan is compared against.
void plainReads(benchmark::State& state)
{
    GameFolder& folder = gameFolder();
    const auto piece = std::make_unique<unsigned char[]>(1 << 20);
    for (auto _ : state) {
        unsigned sum = 0;
        for (const fs::path& file : folder.files) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            ssize_t got;
            while ((got = ::read(fd, piece.get(), 1 << 20)) > 0)
                sum += piece[0];
            ::close(fd);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folder.bytes));
}

BENCHMARK(gameFileScan)->Unit(benchmark::kMillisecond);
BENCHMARK(plainReads)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: the output goes to logs
    // Keeps the adjusted real time of each plain iteration run, keyed by name such as
    // "crcBest/4096", skipping aggregates and runs with errors, then prints the runs as usual.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Prints the time of `theirs` divided by the time of `ours`; for example, 3 ms over 2 ms prints
// 1.50x. If either run is missing, or the time of `ours` is not positive, it prints nothing.
void printRatio(const RatioReporter& reporter, const std::string& ours, const std::string& theirs, const char* what)
{
    const auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0)
        return;
    std::printf("%-34s %6.2fx  (%s / %s)\n", what, b->second / a->second, theirs.c_str(), ours.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSpeed-ups (time of the peer / time of ours; above 1: ours is faster)\n");
    // Reports which method the default CRC picked on this processor, to read crcBest against.
    std::printf("CRC method in use: %s\n", bestCrcMethod() == CrcMethod::Folding ? "folding" : "table");
    for (const char* size : {"4096", "1048576", "67108864"}) {
        printRatio(reporter, std::string("crcBest/") + size, std::string("zlibCrc/") + size,
                   (std::string("getcrc vs zlib, ") + size + " B").c_str());
        printRatio(reporter, std::string("crcTable/") + size, std::string("zlibCrc/") + size,
                   (std::string("table method vs zlib, ") + size + " B").c_str());
    }
    printRatio(reporter, "gameFileScan", "plainReads", "scan vs plain reads");
    benchmark::Shutdown();
    return 0;
}
