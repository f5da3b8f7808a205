// The scan's CRC against zlib's crc32 (its complement), in both methods.
#include "lounge/race/Crc32.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

// getcrc's values are the complement of zlib's crc32, so the expected value is ~crc32, which
// crc32Update must give when started at 0xFFFFFFFF.
uint32_t reference(const unsigned char* data, std::size_t size)
{
    return ~static_cast<uint32_t>(::crc32(0, data, static_cast<uInt>(size)));
}

std::vector<CrcMethod> availableMethods()
{
    // Table is always checked; Folding only where crcMethodAvailable reports it for this machine.
    std::vector<CrcMethod> methods{CrcMethod::Table};
    if (crcMethodAvailable(CrcMethod::Folding))
        methods.push_back(CrcMethod::Folding);
    return methods;
}

}  // namespace

TEST(Crc32, CheckValues)
{
    // 0x340BC6D9 is the complement of the standard CRC-32 check value 0xCBF43926 of "123456789".
    EXPECT_EQ(getcrc("123456789"), 0x340BC6D9u);
    EXPECT_EQ(getcrc("abc"), 0xCADBBE3Du);
    // Empty input gives the same value as a missing file.
    EXPECT_EQ(getcrc(""), kMissingFileCrc);
}

// Every length up to a few blocks past the folding threshold, at every alignment, and
// large buffers; pieces chained through the register give the value of the whole.
TEST(Crc32, EqualsZlibOnRandomBuffersInEveryMethod)
{
    // A fixed seed makes every run use the same bytes.
    std::mt19937 random(20261214);
    std::vector<unsigned char> buffer((1 << 20) + 300);
    for (unsigned char& byte : buffer)
        byte = static_cast<unsigned char>(random());
    for (CrcMethod method : availableMethods()) {
        SCOPED_TRACE(method == CrcMethod::Table ? "table" : "folding");
        // Offsets 0 to 15 cover every start alignment within 16 bytes.
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (std::size_t size = 0; size <= 300; ++size)
                ASSERT_EQ(crc32Update(0xFFFFFFFFu, buffer.data() + offset, size, method),
                          reference(buffer.data() + offset, size))
                    << "offset " << offset << " size " << size;
        for (std::size_t size : {std::size_t{4096}, std::size_t{1} << 20, buffer.size() - 7}) {
            EXPECT_EQ(crc32Update(0xFFFFFFFFu, buffer.data() + 7, size, method), reference(buffer.data() + 7, size));
            // Example: size 4096 cuts at 1370; the first piece's result, passed on as the
            // register, must continue into the value of one call over all 4096 bytes.
            const std::size_t cut = size / 3 + 5;
            const uint32_t first = crc32Update(0xFFFFFFFFu, buffer.data(), cut, method);
            EXPECT_EQ(crc32Update(first, buffer.data() + cut, size - cut, method), reference(buffer.data(), size));
        }
    }
}

TEST(Crc32, FileValues)
{
    // The process id keeps concurrent test runs from sharing a folder.
    const fs::path root = fs::temp_directory_path() / ("crc32-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Game Data");
    std::ofstream(root / "Game Data" / "empty.dat").flush();
    // Larger than one read piece, so the register carries across reads.
    std::string bytes(3 * (1 << 20) + 123, '\0');
    std::mt19937 random(7);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::ofstream(root / "Game Data" / "Big.DAT", std::ios::binary) << bytes;

    // The names asked for differ in case from the folder and file created, so getcrcOfFile must
    // find them without regard to case.
    const std::string folder = root.string() + "/game data/";
    EXPECT_EQ(getcrcOfFile(folder + "big.dat"),
              reference(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    // An empty file reads as a missing one.
    EXPECT_EQ(getcrcOfFile(folder + "empty.dat"), kMissingFileCrc);
    EXPECT_EQ(getcrcOfFile(folder + "none.dat"), kMissingFileCrc);
    EXPECT_EQ(getcrcOfFile(root.string()), kMissingFileCrc);  // a folder is no file
    fs::remove_all(root);
}
