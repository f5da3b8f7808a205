/*
 * Replaces every global operator new and delete, and outside sanitizer builds also malloc, calloc
 * and realloc, so that allocations on the calling thread can be refused while a call runs. All
 * refusals go through refuse, which reads thread_local state set by CallWithAllocationsFailing.
 * ForEachFailingAllocation raises the number of allowed allocations one step at a time,
 * ExpectGuarded checks a table row that way, and ExpectTableCoversExports matches the rows against
 * a version script.
 */
#include "tests/exports/ExportCheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <regex>
#include <set>

namespace {

// Constant-initialised and in the program's own static thread storage, so that reading
// them from inside an allocation allocates nothing.
__attribute__((tls_model("initial-exec"))) thread_local bool t_failing = false;
// Number of refusable allocations still let through before refusals begin.
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_allowed = 0;
// Running total on this thread that is never reset; callers take the difference across one call.
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_refused = 0;
// When set, only the first refusal happens and allocation then works again.
__attribute__((tls_model("initial-exec"))) thread_local bool t_oneOnly = false;
// Shared by all threads, unlike the counters; once KeepCAllocations clears it, it stays cleared.
bool g_cAllocationsFail = true;

// Decides one allocation. For example, with t_allowed 2 and FromThereOn, the first two calls pass
// and every later one is refused; with ThatOneOnly, the third is refused and t_failing is cleared,
// so the fourth passes again.
bool refuse() noexcept
{
    if (!t_failing)
        return false;
    if (t_allowed > 0) {
        --t_allowed;
        return false;
    }
    ++t_refused;
    if (t_oneOnly)
        t_failing = false;
    return true;
}

// A refusal throws before the new_handler is consulted, so no handler can rescue it. Otherwise the
// loop follows the standard operator new: call the handler and retry until malloc succeeds, or
// throw if no handler is installed.
void* allocate(std::size_t size)
{
    if (refuse())
        throw std::bad_alloc();
    // operator new must return a distinct non-null pointer even for a size of 0, so at least one
    // byte is requested.
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* memory = std::malloc(size))
            return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (refuse())
        throw std::bad_alloc();
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requested
    // alignments are raised to it.
    if (align < sizeof(void*))
        align = sizeof(void*);
    for (;;) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, align, size ? size : 1) == 0)
            return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

// Every form of operator new and its matching delete: memory from malloc, given back with
// free, so that a sanitizer sees one allocator throughout.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms turn the bad_alloc of a refused or failed allocation into nullptr.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
// Every form frees with free, because both malloc and posix_memalign memory is released that way.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }

// Outside the sanitizer builds (whose runtimes own malloc), the C allocation calls fail
// too; they hand on to the C library's own allocator, whose free stays as it is.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
// g_cAllocationsFail is tested first, so refuse, and with it the t_allowed countdown, is not
// touched once C allocations are kept.
bool refuseC() noexcept { return g_cAllocationsFail && refuse(); }
}  // namespace

extern "C" {
// The C library's own entry points; the replacements below forward to them instead of calling
// themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    if (refuseC()) {
        // Refusals follow the C contract for an exhausted heap: nullptr with errno set to ENOMEM.
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (refuseC()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept
{
    // A refused realloc never reaches the library, so the original block is left untouched and
    // still belongs to the caller.
    if (refuseC()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(memory, size);
}
}  // extern "C"
#endif

namespace exportcheck {

// t_allowed and t_oneOnly are set before t_failing, because refuse reads them only while t_failing
// is true. t_failing is cleared on every path, including after a caught exception, before any
// Outcome string is built, so the copy into outcome.exception is not refused. For example,
// t_refused 7 before the call and 10 after gives refused 3.
Outcome CallWithAllocationsFailing(const std::function<int64_t()>& call, std::size_t allowed, Failing failing)
{
    Outcome outcome;
    const std::size_t before = t_refused;
    const char* escaped = nullptr;
    t_allowed = allowed;
    t_oneOnly = failing == Failing::ThatOneOnly;
    t_failing = true;
    try {
        outcome.result = call();
    } catch (const std::exception& error) {
        escaped = error.what();
    } catch (...) {
        // Fallback text for a thrown object that has no what().
        escaped = "an exception that is no std::exception";
    }
    t_failing = false;
    outcome.refused = t_refused - before;
    if (escaped) {
        outcome.escaped = true;
        outcome.exception = escaped;
    }
    return outcome;
}

void KeepCAllocations() { g_cAllocationsFail = false; }

// A line containing "global:" anywhere turns collection on and one containing "local:" turns it
// off. Only a single plain identifier followed by ';' is taken: "  foo;" yields foo, while
// wildcard lines or two names on one line are skipped. An unreadable file yields no names and
// records two failures.
std::vector<std::string> VersionScriptNames(const std::string& path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file.is_open()) << "cannot read " << path;
    // "  name;" lines between "global:" and "local:".
    static const std::regex nameLine(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
    std::vector<std::string> names;
    bool global = false;
    std::string line;
    std::smatch match;
    while (std::getline(file, line)) {
        if (line.find("global:") != std::string::npos)
            global = true;
        else if (line.find("local:") != std::string::npos)
            global = false;
        else if (global && std::regex_match(line, match, nameLine))
            names.push_back(match[1]);
    }
    EXPECT_FALSE(names.empty()) << path << " lists no exported name";
    return names;
}

// Refusal begins after 0 allowed allocations, then after 1, and so on. Once a run meets no
// refusal, the call finished with every allocation working, so each earlier point has been made to
// fail. For example, a call reaching three refusable allocations runs with allowed 0, 1, 2 and 3,
// and stops after the fourth run reports refused 0.
void ForEachFailingAllocation(const std::string& name, const std::function<int64_t()>& call,
                              const std::function<bool(std::size_t allowed, const Outcome&)>& check,
                              const std::function<void()>& prepare, Failing failing)
{
    // A call that is still refused when 400 allocations are allowed ends the loop with a failure
    // instead of running on.
    constexpr std::size_t kMostAllocations = 400;
    for (std::size_t allowed = 0; allowed < kMostAllocations; ++allowed) {
        if (prepare) {
            prepare();
            // prepare runs with allocations working; if it fails fatally, the calls that follow
            // would start from a broken state, so the loop stops.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        const Outcome outcome = CallWithAllocationsFailing(call, allowed, failing);
        if (!check(allowed, outcome) || outcome.refused == 0)
            return;
    }
    ADD_FAILURE() << name << " still allocates after " << kMostAllocations << " allocations";
}

void ExpectGuarded(const Row& row, const std::function<bool(int64_t)>& isFailure)
{
    // GTEST_SKIP also returns from this function, so a row without a call is reported as skipped
    // and nothing else runs.
    if (!row.call)
        GTEST_SKIP() << row.name << " is not callable from the test program";
    ForEachFailingAllocation(row.name, row.call, [&](std::size_t allowed, const Outcome& outcome) {
        // Returning false stops the loop, so an export that lets exceptions out is reported once,
        // at the first allocation that does it.
        if (outcome.escaped) {
            ADD_FAILURE() << row.name << " let an exception out when allocation " << allowed + 1
                          << " failed: " << outcome.exception;
            return false;
        }
        // The result is judged only on the run where every allocation fails, and only if an
        // allocation was actually refused, because a call that allocates nothing may succeed.
        if (allowed == 0 && row.reportsFailure && outcome.refused > 0) {
            EXPECT_TRUE(isFailure(outcome.result))
                << row.name << " met " << outcome.refused << " refused allocations and returned " << outcome.result;
        }
        return true;
    });
}

void ExpectTableCoversExports(const std::vector<Row>& rows, const std::string& versionScript)
{
    std::set<std::string> tabled;
    // insert reports false for a repeated name, which flags a duplicate row.
    for (const Row& row : rows)
        EXPECT_TRUE(tabled.insert(row.name).second) << row.name << " has two rows";
    const std::vector<std::string> exported = VersionScriptNames(versionScript);
    const std::set<std::string> listed(exported.begin(), exported.end());
    // Both directions are checked: every exported name needs a row, and every row must name an
    // export.
    for (const std::string& name : listed)
        EXPECT_TRUE(tabled.count(name)) << name << " is exported but has no row";
    for (const std::string& name : tabled)
        EXPECT_TRUE(listed.count(name)) << name << " has a row but is not exported";
}

// gtest prints a parameter with this, so a failing case shows the export's name instead of raw
// bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

}  // namespace exportcheck
