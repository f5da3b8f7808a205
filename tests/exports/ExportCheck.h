// Checks that no exception leaves a library's exports: a test program that links this
// replaces operator new (and, outside the sanitizer builds, malloc) so that every
// allocation of one thread fails while a call runs, calls each export of a table that
// way, and checks the table against the names the library's version script exports, so
// that an export without a row fails too.
//
// Only the calling thread's allocations fail, and only inside CallWithAllocationsFailing:
// the library's own threads, the test framework and the sanitizers allocate as ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace exportcheck {

// One export of a table.
struct Row {
    std::string name;
    // Calls the export; its result as a number (a pointer as its address, a call without
    // a result as 0). Empty for a name the test program cannot call (the entry point or
    // a data word of a shared library): the row is skipped, and says so.
    std::function<int64_t()> call;
    // The result says whether the call failed: an export whose work met a refused
    // allocation must then say so. False for an export without a result, one whose result
    // is no status (a count, a fixed answer), or one that allocates only for a log line,
    // which is dropped when memory runs out.
    bool reportsFailure = true;
};

// What a call did while every allocation of its thread failed.
struct Outcome {
    bool escaped = false;     // an exception left the call
    std::string exception;    // what it was
    int64_t result = 0;       // the call's result when none escaped
    std::size_t refused = 0;  // allocations refused during the call
};

// Which allocations of a call fail: the one after the first `allowed` and every one after
// it, or that one alone.
enum class Failing { FromThereOn, ThatOneOnly };

// Runs the call with the allocations of this thread failing after the first `allowed`; an
// exception that leaves it is caught here and reported.
Outcome CallWithAllocationsFailing(const std::function<int64_t()>& call, std::size_t allowed = 0,
                                   Failing failing = Failing::FromThereOn);

// From now on only operator new fails, malloc and its kin do not: for a library that
// links C code which ends the process when its own allocation fails.
void KeepCAllocations();

// The names a version script lists as global, in its order.
std::vector<std::string> VersionScriptNames(const std::string& path);

// Calls `call` with memory running out at its first allocation, then at its second and so
// on (allocation n of the call and every one after it failing, or allocation n alone),
// until a call meets no refused allocation, and hands each outcome to `check`, which
// returns false to stop. `prepare`, when given, runs before each call with allocations
// working, for calls that need a fresh state each time; a fatal failure in it ends the loop.
void ForEachFailingAllocation(const std::string& name, const std::function<int64_t()>& call,
                              const std::function<bool(std::size_t allowed, const Outcome&)>& check,
                              const std::function<void()>& prepare = {}, Failing failing = Failing::FromThereOn);

// Checks one row: called with memory running out at its first allocation, then at its
// second and so on, no exception escapes; and a row that reports failure, called with
// every allocation failing, returns a value that `isFailure` calls a failure when it met
// a refused allocation.
void ExpectGuarded(const Row& row, const std::function<bool(int64_t)>& isFailure);

// Checks that the table holds exactly one row per name of the version script.
void ExpectTableCoversExports(const std::vector<Row>& rows, const std::string& versionScript);

// For gtest's parameterised tests: a row printed as its name.
void PrintTo(const Row& row, std::ostream* out);

// For gtest's parameterised tests: the row's name as the test's name.
struct RowName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

}  // namespace exportcheck
