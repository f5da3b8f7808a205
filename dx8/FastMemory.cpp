// Built with -fno-builtin -fno-tree-loop-distribute-patterns -fno-tree-vectorize: the
// compiler must neither turn these loops into calls of memset/memcpy nor widen the
// plain forms, so each routine does the stores it is written with.
#include "dx8/FastMemory.h"

#include <emmintrin.h>
#include <mmintrin.h>

namespace quarve {
namespace {

// Unaligned, alias-free access to the destination and source words.
using U8 = uint8_t;
// aligned(1) lets these word types sit at any address, and may_alias lets them read and write
// bytes of any type, so the casts below stay defined without memcpy.
typedef uint16_t __attribute__((may_alias, aligned(1))) U16;
typedef uint32_t __attribute__((may_alias, aligned(1))) U32;
typedef uint64_t __attribute__((may_alias, aligned(1))) U64;
typedef __m64 __attribute__((may_alias, aligned(1))) M64;

inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Below this size the destination is likely to be read again soon and fits the caches,
// so the SSE forms store normally; above it they bypass the cache.
constexpr std::size_t kStreamingThreshold = 4 * 1024 * 1024;

// Writes 32 bytes as two 16-byte halves. Both forms need d to be 16-byte aligned, which sseFill
// and sseCopy get by aligning d to 32 before their loops. Streaming stores bypass the cache and
// are followed by _mm_sfence.
inline void store32(U8* d, __m128i a, __m128i b, bool streaming) {
    if (streaming) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
    }
}

// Head: 1, 2 and 4-byte stores of the pattern's low bytes until the destination is
// 8-byte aligned (or the bytes run out).
inline void fillHead8(U8*& d, uint32_t pattern, std::size_t& n) {
    // Each step runs only when its alignment bit is set and enough bytes remain. For an address
    // ending in binary 011 with n=10, one byte and then four bytes are stored, because the 2 bit
    // is clear after the first step. That leaves d 8-aligned and n=5.
    if ((address(d) & 1) && n >= 1) { *d = static_cast<U8>(pattern); d += 1; n -= 1; }
    if ((address(d) & 2) && n >= 2) { *reinterpret_cast<U16*>(d) = static_cast<uint16_t>(pattern); d += 2; n -= 2; }
    if ((address(d) & 4) && n >= 4) { *reinterpret_cast<U32*>(d) = pattern; d += 4; n -= 4; }
}

// Called with n below 8, so the 4, 2 and 1 bits cover the rest: n=7 stores 4, 2 and 1 bytes.
inline void fillTail(U8* d, uint32_t pattern, std::size_t n) {
    if (n & 4) { *reinterpret_cast<U32*>(d) = pattern; d += 4; }
    if (n & 2) { *reinterpret_cast<U16*>(d) = static_cast<uint16_t>(pattern); d += 2; }
    if (n & 1) *d = static_cast<U8>(pattern);
}

inline void copyHead8(U8*& d, const U8*& s, std::size_t& n) {
    if ((address(d) & 1) && n >= 1) { *d = *s; d += 1; s += 1; n -= 1; }
    if ((address(d) & 2) && n >= 2) { *reinterpret_cast<U16*>(d) = *reinterpret_cast<const U16*>(s); d += 2; s += 2; n -= 2; }
    if ((address(d) & 4) && n >= 4) { *reinterpret_cast<U32*>(d) = *reinterpret_cast<const U32*>(s); d += 4; s += 4; n -= 4; }
}

inline void copyTail(U8* d, const U8* s, std::size_t n) {
    if (n & 4) { *reinterpret_cast<U32*>(d) = *reinterpret_cast<const U32*>(s); d += 4; s += 4; }
    if (n & 2) { *reinterpret_cast<U16*>(d) = *reinterpret_cast<const U16*>(s); d += 2; s += 2; }
    if (n & 1) *d = *s;
}

inline void copy8(U8*& d, const U8*& s, std::size_t& n) {
    while (n >= 8) { *reinterpret_cast<U64*>(d) = *reinterpret_cast<const U64*>(s); d += 8; s += 8; n -= 8; }
}

}  // namespace

// Eight 32-bit stores per 32-byte round, then 8-byte rounds, then the tail. With d already
// 8-aligned and n=45, that is one round of 32, one of 8, and a tail of 4 and 1.
void plainFill(void* destination, uint32_t pattern, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    fillHead8(d, pattern, n);
    while (n >= 32) {
        U32* w = reinterpret_cast<U32*>(d);
        w[0] = pattern; w[1] = pattern; w[2] = pattern; w[3] = pattern;
        w[4] = pattern; w[5] = pattern; w[6] = pattern; w[7] = pattern;
        d += 32; n -= 32;
    }
    while (n >= 8) {
        U32* w = reinterpret_cast<U32*>(d);
        w[0] = pattern; w[1] = pattern;
        d += 8; n -= 8;
    }
    fillTail(d, pattern, n);
}

void mmxFill(void* destination, uint32_t pattern, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    fillHead8(d, pattern, n);
    // The pattern fills both 32-bit halves of the 64-bit value, so each MMX store writes it twice.
    const __m64 doubled = _mm_set_pi32(static_cast<int>(pattern), static_cast<int>(pattern));
    while (n >= 32) {
        M64* q = reinterpret_cast<M64*>(d);
        q[0] = doubled; q[1] = doubled; q[2] = doubled; q[3] = doubled;
        d += 32; n -= 32;
    }
    while (n >= 8) { *reinterpret_cast<M64*>(d) = doubled; d += 8; n -= 8; }
    // MMX registers share the x87 stack, so the MMX state is cleared before returning to code that
    // may use floating point.
    _mm_empty();
    fillTail(d, pattern, n);
}

void sseFill(void* destination, uint32_t pattern, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    fillHead8(d, pattern, n);
    // These two steps take d from 8-aligned to 32-aligned, as the aligned stores in store32 need.
    // If too few bytes remain to take a step, fewer than 32 are left and the 32-byte loop never
    // runs.
    if ((address(d) & 8) && n >= 8) {
        U32* w = reinterpret_cast<U32*>(d);
        w[0] = pattern; w[1] = pattern;
        d += 8; n -= 8;
    }
    const __m128i quad = _mm_set1_epi32(static_cast<int>(pattern));
    if ((address(d) & 16) && n >= 16) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), quad); d += 16; n -= 16; }
    // Decided on the size left after alignment, so a request just over 4 MiB may still store
    // through the cache.
    const bool streaming = n >= kStreamingThreshold;
    while (n >= 32) {
        store32(d, quad, quad, streaming);
        d += 32; n -= 32;
    }
    // Orders the non-temporal stores before any later store.
    if (streaming) _mm_sfence();
    // Fewer than 32 bytes remain here, so this runs at most three times before the tail.
    while (n >= 8) {
        U32* w = reinterpret_cast<U32*>(d);
        w[0] = pattern; w[1] = pattern;
        d += 8; n -= 8;
    }
    fillTail(d, pattern, n);
}

// Same shape as plainFill: head to 8-byte alignment of the destination, 32-byte rounds of eight
// words, 8-byte rounds, then the tail.
void plainCopy(void* destination, const void* source, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    const U8* s = static_cast<const U8*>(source);
    copyHead8(d, s, n);
    while (n >= 32) {
        U32* w = reinterpret_cast<U32*>(d);
        const U32* r = reinterpret_cast<const U32*>(s);
        w[0] = r[0]; w[1] = r[1]; w[2] = r[2]; w[3] = r[3];
        w[4] = r[4]; w[5] = r[5]; w[6] = r[6]; w[7] = r[7];
        d += 32; s += 32; n -= 32;
    }
    while (n >= 8) {
        U32* w = reinterpret_cast<U32*>(d);
        const U32* r = reinterpret_cast<const U32*>(s);
        w[0] = r[0]; w[1] = r[1];
        d += 8; s += 8; n -= 8;
    }
    copyTail(d, s, n);
}

void floatingPointCopy(void* destination, const void* source, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    const U8* s = static_cast<const U8*>(source);
    copyHead8(d, s, n);
    // 64-bit integer loads and stores through the x87 stack are exact for every bit
    // pattern; eight loads then eight stores, twice per 128 bytes.
    while (n >= 128) {
        // Each half loads eight quadwords onto the full x87 stack. fistpq pops the newest first,
        // so the stores run from offset 56 back to 0 to put each value where it was read. The
        // clobber list tells the compiler every stack register is used.
        for (int half = 0; half < 2; ++half) {
            __asm__ volatile(
                "fildq 0(%1)\n\tfildq 8(%1)\n\tfildq 16(%1)\n\tfildq 24(%1)\n\t"
                "fildq 32(%1)\n\tfildq 40(%1)\n\tfildq 48(%1)\n\tfildq 56(%1)\n\t"
                "fistpq 56(%0)\n\tfistpq 48(%0)\n\tfistpq 40(%0)\n\tfistpq 32(%0)\n\t"
                "fistpq 24(%0)\n\tfistpq 16(%0)\n\tfistpq 8(%0)\n\tfistpq 0(%0)\n\t"
                :
                : "r"(d + half * 64), "r"(s + half * 64)
                : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
        }
        d += 128; s += 128; n -= 128;
    }
    // Leftovers below 128 bytes go through four stack slots per 32 bytes, then single quadwords,
    // before the tail.
    while (n >= 32) {
        __asm__ volatile(
            "fildq 0(%1)\n\tfildq 8(%1)\n\tfildq 16(%1)\n\tfildq 24(%1)\n\t"
            "fistpq 24(%0)\n\tfistpq 16(%0)\n\tfistpq 8(%0)\n\tfistpq 0(%0)\n\t"
            :
            : "r"(d), "r"(s)
            : "memory", "st", "st(1)", "st(2)", "st(3)");
        d += 32; s += 32; n -= 32;
    }
    while (n >= 8) {
        __asm__ volatile("fildq (%1)\n\tfistpq (%0)\n\t" : : "r"(d), "r"(s) : "memory", "st");
        d += 8; s += 8; n -= 8;
    }
    copyTail(d, s, n);
}

// Sixteen 8-byte MMX moves per 128-byte round, then four per 32, then one per 8. The destination
// is 8-aligned after the head; the source may not be.
void mmxCopy(void* destination, const void* source, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    const U8* s = static_cast<const U8*>(source);
    copyHead8(d, s, n);
    while (n >= 128) {
        M64* w = reinterpret_cast<M64*>(d);
        const M64* r = reinterpret_cast<const M64*>(s);
        for (int i = 0; i < 16; ++i) w[i] = r[i];
        d += 128; s += 128; n -= 128;
    }
    while (n >= 32) {
        M64* w = reinterpret_cast<M64*>(d);
        const M64* r = reinterpret_cast<const M64*>(s);
        w[0] = r[0]; w[1] = r[1]; w[2] = r[2]; w[3] = r[3];
        d += 32; s += 32; n -= 32;
    }
    while (n >= 8) { *reinterpret_cast<M64*>(d) = *reinterpret_cast<const M64*>(s); d += 8; s += 8; n -= 8; }
    _mm_empty();
    copyTail(d, s, n);
}

void sseCopy(void* destination, const void* source, std::size_t n) {
    U8* d = static_cast<U8*>(destination);
    const U8* s = static_cast<const U8*>(source);
    copyHead8(d, s, n);
    // As in sseFill, these steps bring d to 32-byte alignment. Loads stay unaligned because the
    // source may sit at any offset relative to d.
    if ((address(d) & 8) && n >= 8) { *reinterpret_cast<U64*>(d) = *reinterpret_cast<const U64*>(s); d += 8; s += 8; n -= 8; }
    if ((address(d) & 16) && n >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        d += 16; s += 16; n -= 16;
    }
    const bool streaming = n >= kStreamingThreshold;
    while (n >= 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        store32(d, a, b, streaming);
        d += 32; s += 32; n -= 32;
    }
    if (streaming) _mm_sfence();
    // Fewer than 32 bytes remain after the 32-byte rounds: copy8 takes whole quadwords and
    // copyTail the last 0 to 7.
    copy8(d, s, n);
    copyTail(d, s, n);
}

// Prefers SSE, then MMX, then the plain forms. The x87 copy is used only for Intel processors of
// family above 4 that have neither extension, and the fill there is always plainFill.
MemoryRoutines chooseMemoryRoutines(const ProcessorInfo& processor) {
    MemoryRoutines routines;
    if (processor.sse) {
        routines.fill = sseFill;
        routines.copy = sseCopy;
    } else if (processor.mmx) {
        routines.fill = mmxFill;
        routines.copy = mmxCopy;
    } else {
        routines.fill = plainFill;
        routines.copy = (processor.intel && processor.familyAbove4) ? floatingPointCopy : plainCopy;
    }
    return routines;
}

// One record for the whole process, built on the first call with the default members of
// MemoryRoutines. Every caller shares it, so assigning through the reference changes the routines
// all callers see.
MemoryRoutines& driverMemoryRoutines() {
    static MemoryRoutines routines;
    return routines;
}

}  // namespace quarve
