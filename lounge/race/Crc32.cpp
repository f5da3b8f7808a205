/*
 * Runs the scan's CRC-32 register over memory or a file, choosing at run time between slice-by-16
 * table look-ups and, on x86 processors with PCLMUL and SSE4.1, carry-less multiply folding.
 * crc32Update folds the longest whole-16-byte prefix of an input of 64 bytes or more and hands the
 * rest to the table path, which steps by 16, then 8, then single bytes. Because the register
 * carries from call to call, getcrcOfFile can feed a file in 1 MiB pieces and get the value of one
 * call over all its bytes.
 */
#include "lounge/race/Crc32.h"

#include "platform/WindowsPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LOUNGE_CRC_FOLDING 1
#endif

namespace lounge {
namespace {

using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

// Each of the eight shifts per entry xors in the polynomial when the bit shifted out is 1; entry 0
// never sets a bit and stays 0.
constexpr SliceTables makeTables()
{
    SliceTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        tables[0][i] = value;
    }
    // tables[k][i]: the register after byte i followed by k zero bytes.
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

// Built at compile time, so the 16 KiB of tables need no start-up code and no first-use check.
constexpr SliceTables kTables = makeTables();

uint32_t updateBytes(uint32_t crc, const unsigned char* p, std::size_t size)
{
    // The low byte of the register xored with the next input byte picks the entry; the rest of the
    // register moves down one byte.
    while (size--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint64_t loadLittle64(const unsigned char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    // memcpy makes the unaligned load well defined; on big-endian hosts the swap puts input byte 0
    // in the low byte, as the reflected register expects.
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

uint32_t updateTable(uint32_t crc, const unsigned char* p, std::size_t size)
{
    // Sixteen bytes per step: the register's four bytes and twelve more, each looked up
    // in the table that moves it over the bytes after it.
    while (size >= 16) {
        // The 32-bit register widens to 64 bits, so it is xored into the first four bytes only.
        // Byte 0 has fifteen bytes after it in the block and therefore uses kTables[15], while the
        // last byte uses kTables[0].
        const uint64_t a = loadLittle64(p) ^ crc;
        const uint64_t b = loadLittle64(p + 8);
        crc = kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^
              kTables[12][(a >> 24) & 0xFF] ^ kTables[11][(a >> 32) & 0xFF] ^ kTables[10][(a >> 40) & 0xFF] ^
              kTables[9][(a >> 48) & 0xFF] ^ kTables[8][a >> 56] ^ kTables[7][b & 0xFF] ^
              kTables[6][(b >> 8) & 0xFF] ^ kTables[5][(b >> 16) & 0xFF] ^ kTables[4][(b >> 24) & 0xFF] ^
              kTables[3][(b >> 32) & 0xFF] ^ kTables[2][(b >> 40) & 0xFF] ^ kTables[1][(b >> 48) & 0xFF] ^
              kTables[0][b >> 56];
        p += 16;
        size -= 16;
    }
    // For 27 bytes, this gives one 16-byte step, one 8-byte step, and 3 bytes for updateBytes.
    while (size >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        word ^= crc;
        crc = kTables[7][word & 0xFF] ^ kTables[6][(word >> 8) & 0xFF] ^ kTables[5][(word >> 16) & 0xFF] ^
              kTables[4][(word >> 24) & 0xFF] ^ kTables[3][(word >> 32) & 0xFF] ^ kTables[2][(word >> 40) & 0xFF] ^
              kTables[1][(word >> 48) & 0xFF] ^ kTables[0][word >> 56];
        p += 8;
        size -= 8;
    }
    return updateBytes(crc, p, size);
}

#ifdef LOUNGE_CRC_FOLDING
// Folding constants of the reflected polynomial: x^(4*128+32) and x^(4*128-32) mod P
// for the four-block fold, x^(128+32) and x^(128-32) for one block, x^64 for the last
// 64-bit step, then P itself and floor(x^64 / P) for the Barrett reduction (all bit-
// reflected and shifted by one, as the reflected multiply needs).
alignas(16) constexpr uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) constexpr uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

// The target attribute allows these intrinsics without enabling PCLMUL for the whole build; the
// functions must run only after foldingSupported() has returned true.
#define LOUNGE_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

LOUNGE_FOLDING_TARGET inline __m128i load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// acc moved 128 bits on (by the constants in k) and added to next.
LOUNGE_FOLDING_TARGET inline __m128i foldInto(__m128i acc, __m128i next, __m128i k)
{
    // Immediate 0x00 multiplies the two low halves and 0x11 the two high halves; their xor is acc
    // carried 128 bits on, modulo the polynomial.
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Needs size >= 64; takes whole 16-byte blocks and returns how many bytes it used.
LOUNGE_FOLDING_TARGET uint32_t foldBlocks(uint32_t crc, const unsigned char* p, std::size_t size, std::size_t& used)
{
    const unsigned char* const start = p;

    __m128i x1 = load(p), x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    // The register goes into the low 32 bits of the first block, as the table path xors it into
    // the first four bytes.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    p += 64;
    size -= 64;

    // Four independent accumulators each advance 512 bits per round, so their multiplies can
    // overlap.
    while (size >= 64) {
        const __m128i l1 = _mm_clmulepi64_si128(x1, k, 0x00), l2 = _mm_clmulepi64_si128(x2, k, 0x00);
        const __m128i l3 = _mm_clmulepi64_si128(x3, k, 0x00), l4 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, l1), load(p));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, l2), load(p + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, l3), load(p + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, l4), load(p + 48));
        p += 64;
        size -= 64;
    }

    // Four blocks into one.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    x1 = foldInto(x1, x2, k);
    x1 = foldInto(x1, x3, k);
    x1 = foldInto(x1, x4, k);
    // For 100 bytes, the first 64 are loaded, two more blocks are folded here, used becomes 96,
    // and 4 bytes are left to the table path.
    while (size >= 16) {
        x1 = foldInto(x1, load(p), k);
        p += 16;
        size -= 16;
    }

    // 128 bits to 64, then to 32 by Barrett reduction.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    // Immediate 0x10 multiplies the low half of x1 by the high constant in kFold1; the xor with
    // the high half shifted down leaves 64 significant bits.
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    used = static_cast<std::size_t>(p - start);
    // After the Barrett step, the reduced register sits in the second 32-bit lane.
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}
#endif

bool foldingSupported()
{
#ifdef LOUNGE_CRC_FOLDING
    // The static makes the processor probe run once, with initialisation that is thread-safe under
    // C++ rules.
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
#else
    return false;
#endif
}

}  // namespace

bool crcMethodAvailable(CrcMethod method)
{
    // Table needs nothing from the processor, so only Folding depends on the probe.
    return method == CrcMethod::Table || foldingSupported();
}

CrcMethod bestCrcMethod()
{
    return foldingSupported() ? CrcMethod::Folding : CrcMethod::Table;
}

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t size, CrcMethod method)
{
    const auto* p = static_cast<const unsigned char*>(data);
#ifdef LOUNGE_CRC_FOLDING
    // Folding needs 64 bytes for its four starting blocks; a shorter input, or a Folding request
    // on a processor without it, goes straight to the table path.
    if (method == CrcMethod::Folding && size >= 64 && foldingSupported()) {
        std::size_t used = 0;
        crc = foldBlocks(crc, p, size, used);
        p += used;
        size -= used;
    }
#else
    (void)method;
#endif
    return updateTable(crc, p, size);
}

uint32_t crc32Update(uint32_t crc, const void* data, std::size_t size)
{
    return crc32Update(crc, data, size, bestCrcMethod());
}

const std::array<uint32_t, 256>& crc32ByteTable()
{
    return kTables[0];
}

uint32_t getcrc(std::string_view bytes)
{
    // An empty string leaves the register untouched, so it returns kMissingFileCrc.
    return crc32Update(kMissingFileCrc, bytes.data(), bytes.size());
}

uint32_t getcrcOfFile(std::string_view path)
{
    const std::string file = platform::mapPath(path).string();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file or a missing folder on the path counts as absent; any other open
        // failure, such as a permission error, throws.
        if (errno == ENOENT || errno == ENOTDIR)
            return kMissingFileCrc;
        throw std::runtime_error("cannot open " + std::string(path) + ": " + std::strerror(errno));
    }
    struct stat info {};
    // A folder or a device gives the missing-file value, not an error.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return kMissingFileCrc;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Read in large pieces instead of the whole file at once: the value is the same and
    // a game file of hundreds of megabytes does not have to fit in memory.
    constexpr std::size_t kPiece = 1 << 20;
    // Left uninitialised on purpose, since read overwrites the bytes before they are used.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kPiece);
    // The method is chosen once, not per piece.
    const CrcMethod method = bestCrcMethod();
    uint32_t crc = kMissingFileCrc;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kPiece);
        if (got < 0) {
            // A read cut short by a signal is retried rather than reported.
            if (errno == EINTR)
                continue;
            // errno is saved first because close may change it.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot read " + std::string(path) + ": " + std::strerror(error));
        }
        if (got == 0)
            break;
        crc = crc32Update(crc, buffer.get(), static_cast<std::size_t>(got), method);
    }
    ::close(fd);
    return crc;
}

}  // namespace lounge
