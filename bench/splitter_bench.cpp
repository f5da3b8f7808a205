// Times the lounge message splitter over one 64 KB read of about 1,000 messages and
// compares it with the floor for any splitter: a memchr scan of the same bytes that only
// counts the "~" characters. Prints the time per pass of each and their ratio.
// A second row sends one message of almost 1 MiB a byte per read (a slow or hostile
// server) and compares it with one memchr scan of the same bytes: the held message must
// not be searched again from its start on every read.
//
//   splitter_bench [passes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lounge/Comm.h"

namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// A day's traffic in miniature: chat lines, user and race lists, whispers, clock ticks.
std::string buildRead(std::size_t& messages)
{
    static const char* const kNames[] = {"ann", "bob", "carla", "dimitri", "eve_2", "fastfreddy"};
    static const char* const kWords[] = {"hello", "gg", "anyone up for a race on the coast track", "brb, my car-set mixer needs a restart",
                                         "lag again? my ping to the host is over 300", "nice one", "who hosts", "ok"};
    std::string read;
    read.reserve(kReadSize + 256);
    messages = 0;
    for (unsigned i = 0;; ++i) {
        std::string message;
        const char* name = kNames[i % 6];
        switch (i % 8) {
        case 0: case 1: case 2: case 3:
            message = std::string("~2~") + name + ":  " + kWords[(i / 3) % 8] + " " + kWords[(i / 5) % 8]
                      + " " + kWords[(i / 7) % 8] + " " + kWords[(i / 2) % 8] + " " + kWords[(i / 11) % 8]
                      + "\xAC" "00A0FF";
            break;
        case 4:
            message = std::string("~3~") + name;
            break;
        case 5:
            message = std::string("~6~") + std::to_string(i % 20) + "\xAC" + name + "'s race\xAC" "coast\xAC"
                      "4\xAC" "8\xAC" "1\xAC" "0\xAC" "open\xAC" "x";
            break;
        case 6:
            message = std::string("~W~") + name + "\xAC" + kWords[i % 8];
            break;
        default:
            message = "~T~12:" + std::to_string(10 + i % 50) + ":00";
            break;
        }
        if (read.size() + message.size() > kReadSize)
            break;
        read += message;
        ++messages;
    }
    return read;
}

std::size_t walk(lounge::multicomm& splitter, int count)
{
    std::size_t bytes = 0;
    splitter.rewind();
    for (int i = 0; i < count; ++i) {
        bytes += splitter.getcode().size() + splitter.getpayload().size();
        splitter.next();
    }
    splitter.clear();
    return bytes;
}

// One read through the receive loop's calls: parse, every batch, then the quiet flush.
std::size_t splitterPass(lounge::multicomm& splitter, std::string_view read, std::size_t& messages)
{
    std::size_t bytes = 0;
    int count = splitter.parse(read);
    for (;;) {
        messages += static_cast<std::size_t>(count);
        bytes += walk(splitter, count);
        if (!splitter.pending())
            break;
        count = splitter.parse({});
    }
    count = splitter.flush();
    for (;;) {
        messages += static_cast<std::size_t>(count);
        bytes += walk(splitter, count);
        if (!splitter.pending())
            break;
        count = splitter.parse({});
    }
    return bytes;
}

std::size_t memchrPass(std::string_view read)
{
    std::size_t tildes = 0;
    const char* at = read.data();
    const char* end = at + read.size();
    while (const void* found = std::memchr(at, '~', static_cast<std::size_t>(end - at))) {
        ++tildes;
        at = static_cast<const char*>(found) + 1;
    }
    return tildes;
}

template <typename Pass>
double bestMicrosecondsPerPass(int passes, Pass pass)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i)
            pass();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / passes);
    }
    return best;
}

// One message of `size` payload bytes, one byte per read, ended by the next marker.
std::size_t trickledMessage(std::size_t size)
{
    lounge::multicomm splitter;
    std::size_t delivered = 0;
    auto take = [&](int count) {
        for (;;) {
            if (count > 0)
                delivered += walk(splitter, count);
            if (!splitter.pending())
                break;
            count = splitter.parse({});
        }
    };
    take(splitter.parse("~2~"));
    const char byte[1] = {'x'};
    for (std::size_t i = 0; i < size; ++i)
        take(splitter.parse(std::string_view(byte, 1)));
    take(splitter.parse("~4~"));
    take(splitter.flush());
    return delivered;
}

}  // namespace

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::size_t built = 0;
    const std::string read = buildRead(built);

    lounge::multicomm splitter;
    std::size_t delivered = 0;
    splitterPass(splitter, read, delivered);  // warm-up, and a check that nothing is lost
    if (delivered != built) {
        std::fprintf(stderr, "splitter delivered %zu of %zu messages\n", delivered, built);
        return 1;
    }
    const std::size_t tildes = memchrPass(read);

    volatile std::size_t sink = 0;
    const double splitterUs = bestMicrosecondsPerPass(passes, [&] {
        std::size_t messages = 0;
        sink = sink + splitterPass(splitter, read, messages) + messages;
    });
    const double memchrUs = bestMicrosecondsPerPass(passes, [&] { sink = sink + memchrPass(read); });

    std::printf("read: %zu bytes, %zu messages, %zu \"~\" (%zu markers)\n", read.size(), built, tildes,
                tildes / 2);
    std::printf("splitter (parse/flush, all batches): %10.2f us per pass\n", splitterUs);
    std::printf("memchr scan counting \"~\":           %10.2f us per pass\n", memchrUs);
    std::printf("ratio splitter / memchr:             %10.2f\n", splitterUs / memchrUs);

    const std::size_t heldSize = lounge::multicomm::kMaxHeldText - 64;
    const std::string held(heldSize, 'x');
    std::size_t heldBytes = 0;
    const double trickleUs = bestMicrosecondsPerPass(1, [&] { heldBytes = trickledMessage(heldSize); });
    if (heldBytes != heldSize + 6) {
        std::fprintf(stderr, "trickled message delivered %zu bytes\n", heldBytes);
        return 1;
    }
    const double heldMemchrUs = bestMicrosecondsPerPass(20, [&] { sink = sink + memchrPass(held); });
    std::printf("\none %zu-byte message in 1-byte reads: %10.2f us\n", heldSize, trickleUs);
    std::printf("memchr scan of the same bytes:          %10.2f us\n", heldMemchrUs);
    std::printf("ratio trickled / memchr:                %10.2f\n", trickleUs / heldMemchrUs);
#ifndef NDEBUG
    std::printf("(unoptimised build: take figures from a Release build)\n");
#endif
    return 0;
}
