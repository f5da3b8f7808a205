// The results log's 768-byte record, checked against bytes placed by hand.
#include "lounge/race/ResultRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace lounge;

namespace {

// Fills every kind of field, including the first and the last part id.
ResultRecord sample()
{
    ResultRecord r;
    r.integers = {-3, 72089, 12, -1, 55, 0, 40, 60, 31, 29, 0, 0, 0};
    r.gears = {" 0.00", "+0.05", "-0.25", " 0.00", " 0.00", " 0.00", "+0.10", " ?.??"};
    r.track = "Sea Ring";
    r.carCode = "169";
    r.mode = "31";
    r.laps = "5";
    r.carDescription = "Fast Car *";
    r.time = "1:18.12";
    r.carType = "Mod";
    r.partIds[0] = "01FD";
    r.partIds[19] = "ABCD";
    return r;
}

// Reads a length-prefixed text: the byte at at holds the length, and the characters follow it.
std::string text(const std::array<uint8_t, kResultRecordSize>& b, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(b.data()) + at + 1, b[at]);
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ResultRecordBytes, FieldsLieAtTheirOffsets)
{
    const auto b = serialise(sample());
    // Integers little-endian: -3 and 72,089 (0x00011999).
    EXPECT_EQ(b[0], 0xFD);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(b[4], 0x99);
    EXPECT_EQ(b[5], 0x19);
    EXPECT_EQ(b[6], 0x01);
    EXPECT_EQ(b[7], 0x00);
    // Integers take four bytes each, so b[16] is the fifth integer (55) and b[36] the tenth (29).
    EXPECT_EQ(b[16], 55);
    EXPECT_EQ(b[36], 29);
    // Texts follow the 52 bytes of integers. Eight gears of 11 bytes each (a length byte plus ten
    // characters) run from 52 to 129. Eight 51-byte fields follow from 140, for track through car
    // type. Part ids take 11 bytes each from 548, so part 19 sits at 548 + 19 × 11 = 757 and the
    // record ends at 768.
    EXPECT_EQ(text(b, 52), " 0.00");
    EXPECT_EQ(text(b, 63), "+0.05");
    EXPECT_EQ(text(b, 129), " ?.??");
    EXPECT_EQ(text(b, 140), "Sea Ring");
    EXPECT_EQ(text(b, 191), "169");
    EXPECT_EQ(text(b, 242), "31");
    EXPECT_EQ(text(b, 293), "5");
    EXPECT_EQ(text(b, 344), "Fast Car *");
    // sample leaves the field at 395 unset, so its length byte is 0.
    EXPECT_EQ(b[395], 0);
    EXPECT_EQ(text(b, 446), "1:18.12");
    EXPECT_EQ(text(b, 497), "Mod");
    EXPECT_EQ(text(b, 548), "01FD");
    EXPECT_EQ(text(b, 757), "ABCD");
    // Parsing the serialised bytes gives back an equal record.
    EXPECT_EQ(parseResultRecord(b), sample());
}

TEST(ResultRecordBytes, TextsAreBoundedByTheirFields)
{
    ResultRecord r;
    r.track = std::string(80, 'T');
    r.gears[7] = "0123456789ABC";
    r.partIds[19] = std::string(30, 'P');
    const auto b = serialise(r);
    // Too-long texts are cut to their capacity: 50 for the track, and 10 for a gear or a part id.
    // None spills into the next field's length byte.
    EXPECT_EQ(b[140], 50);
    EXPECT_EQ(b[191], 0);  // the next field is untouched
    EXPECT_EQ(text(b, 129), "0123456789");
    EXPECT_EQ(text(b, 757), "PPPPPPPPPP");

    // Length bytes above the capacity read as the capacity.
    auto hostile = b;
    hostile[140] = 255;
    hostile[757] = 200;
    const ResultRecord back = parseResultRecord(hostile);
    EXPECT_EQ(back.track.size(), 50u);
    EXPECT_EQ(back.partIds[19].size(), 10u);
}

TEST(ResultRecordBytes, LogKeepsWholeRecordsOnly)
{
    const auto one = serialise(sample());
    std::string bytes(one.begin(), one.end());
    bytes += bytes;
    bytes += std::string(100, 'x');
    // The second argument caps the count. The trailing 100 bytes, like any log under 768 bytes,
    // form no record.
    EXPECT_EQ(parseResultsLog(bytes, 10).size(), 2u);
    EXPECT_EQ(parseResultsLog(bytes, 1).size(), 1u);
    EXPECT_TRUE(parseResultsLog(bytes.substr(0, 767), 10).empty());
}

class ResultsLogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("results_log_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

TEST_F(ResultsLogFile, AppendsAfterTheLastRecord)
{
    const fs::path log = m_folder / kResultsLogFile;
    // Each append adds exactly one 768-byte record at the end of the file.
    appendResult(log.string(), kResultsLogFile, sample());
    ResultRecord second = sample();
    second.time = "2:00.00";
    appendResult(log.string(), kResultsLogFile, second);
    const std::string bytes = fileBytes(log);
    ASSERT_EQ(bytes.size(), 2 * kResultRecordSize);
    const auto records = parseResultsLog(bytes, 10);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], sample());
    EXPECT_EQ(records[1].time, "2:00.00");
}

TEST_F(ResultsLogFile, APartialRecordIsKeptAndCompleted)
{
    // The 100-byte fragment is kept and padded with zeros to a full record, and the new record
    // follows at byte 768.
    const fs::path log = m_folder / kResultsLogFile;
    {
        std::ofstream out(log, std::ios::binary);
        out << std::string(100, 'z');
    }
    appendResult(log.string(), kResultsLogFile, sample());
    const std::string bytes = fileBytes(log);
    ASSERT_EQ(bytes.size(), 2 * kResultRecordSize);
    EXPECT_EQ(bytes.substr(0, 100), std::string(100, 'z'));
    EXPECT_EQ(bytes.substr(100, kResultRecordSize - 100), std::string(kResultRecordSize - 100, '\0'));
    EXPECT_EQ(parseResultsLog(bytes, 10).at(1), sample());
}

TEST_F(ResultsLogFile, AnUnwritableLogThrows)
{
    // The log's folder does not exist, so the append throws runtime_error.
    EXPECT_THROW(appendResult((m_folder / "missing" / kResultsLogFile).string(), kResultsLogFile, sample()),
                 std::runtime_error);
}
