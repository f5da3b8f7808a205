// Reading process memory: whole reads succeed, short and unmapped reads fail, and a
// process that has ended cannot be read.
#include "platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

TEST(ProcessMemory, ReadsWholeRangesOnly)
{
    auto memory = platform::ProcessMemory::open(::getpid());
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(memory->pid(), ::getpid());

    const char text[12] = "race values";
    char got[12] = {};
    // Reading from this process's own stack must give back the exact bytes, terminator included.
    ASSERT_TRUE(memory->read(reinterpret_cast<uintptr_t>(text), got, sizeof got));
    EXPECT_STREQ(got, "race values");

    // A range that runs into an unmapped page reads short: a failure.
    const long page = ::sysconf(_SC_PAGESIZE);
    // Two pages are mapped and the second is then unmapped, so the first page ends right at a
    // hole.
    auto* pages = static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ::munmap(pages + page, page);
    std::memset(pages, 'x', page);
    char across[12];
    // The 12 bytes ending at the page end read fully. Starting 6 bytes before the end, half the
    // range lies in the hole, and the read fails rather than return 6 bytes.
    EXPECT_TRUE(memory->read(reinterpret_cast<uintptr_t>(pages + page - 12), across, 12));
    EXPECT_FALSE(memory->read(reinterpret_cast<uintptr_t>(pages + page - 6), across, 12));
    EXPECT_FALSE(memory->read(0, across, 12));
    ::munmap(pages, page);
}

TEST(ProcessMemory, AnEndedProcessCannotBeRead)
{
    // Process id 0 cannot be opened.
    EXPECT_FALSE(platform::ProcessMemory::open(0).has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    // The child is opened before it is reaped, and if that open already fails only the last check
    // applies. Once waitpid reaps the child, reads and new opens must fail.
    auto memory = platform::ProcessMemory::open(child);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    static const char value[12] = "gone";
    char got[12];
    if (memory) {
        EXPECT_FALSE(memory->read(reinterpret_cast<uintptr_t>(value), got, sizeof got));
    }
    EXPECT_FALSE(platform::ProcessMemory::open(child).has_value());
}

}  // namespace
