// The RAR reader library through its five exports, as a program binds it at run time.
// Every archive comes from the tests' own RAR 4 writer.
#include "outside/UnRAR/UnRAR.h"
#include "platform/LibraryLoader.h"
#include "tests/peers/RarWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using peers::RarWriter;

// A folder made by mkdtemp under the system temporary folder and removed with all its contents on
// destruction. m_path stays empty when mkdtemp fails, and removal errors are ignored.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "unrar-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // Truncating first means an empty string leaves an empty file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> folderListing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    // Sorting makes comparisons independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// Binds the five exports by name from the built library, as a program loading it at run time
// would. A missing name leaves its pointer null and complete() false.
struct Library {
    Library()
    {
        module = platform::LoadLibrary(UNRAR_LIBRARY_PATH);
        open = reinterpret_cast<RAROpenArchiveFn>(platform::GetProcAddress(module, "RAROpenArchive"));
        close = reinterpret_cast<RARCloseArchiveFn>(platform::GetProcAddress(module, "RARCloseArchive"));
        readHeader = reinterpret_cast<RARReadHeaderFn>(platform::GetProcAddress(module, "RARReadHeader"));
        processFile = reinterpret_cast<RARProcessFileFn>(platform::GetProcAddress(module, "RARProcessFile"));
        setPassword = reinterpret_cast<RARSetPasswordFn>(platform::GetProcAddress(module, "RARSetPassword"));
    }
    ~Library() { platform::FreeLibrary(module); }
    bool complete() const { return open && close && readHeader && processFile && setPassword; }

    platform::ModuleHandle module = nullptr;
    RAROpenArchiveFn open = nullptr;
    RARCloseArchiveFn close = nullptr;
    RARReadHeaderFn readHeader = nullptr;
    RARProcessFileFn processFile = nullptr;
    RARSetPasswordFn setPassword = nullptr;
};

class UnRARTest : public ::testing::Test {
protected:
    // Every test needs all five functions, so a failed binding stops the test here.
    void SetUp() override { ASSERT_TRUE(lib.complete()); }

    RARHandle openArchive(const fs::path& file, unsigned mode, unsigned& result)
    {
        std::string name = file.string();
        RAROpenArchiveData data{};
        data.ArcName = name.data();
        data.OpenMode = mode;
        // 99 is no ERAR_ code, so the test can tell whether the open wrote a result.
        data.OpenResult = 99;
        RARHandle handle = lib.open(&data);
        result = data.OpenResult;
        return handle;
    }

    struct Listed {
        std::vector<std::string> names;
        std::vector<unsigned> flags;
        std::vector<unsigned> sizes;
        int end = -1;  // the code that ended the walk
    };

    // Walks the archive in list mode, recording the name, flags and size of each header and
    // skipping its data. The first code other than success ends the walk and lands in end; an open
    // failure puts its code there with nothing listed. The 100-step cap stops a walk that never
    // ends.
    Listed list(const fs::path& file)
    {
        Listed out;
        unsigned result = 0;
        RARHandle handle = openArchive(file, RAR_OM_LIST, result);
        if (!handle) {
            out.end = static_cast<int>(result);
            return out;
        }
        RARHeaderData header{};
        for (int step = 0; step < 100; ++step) {
            out.end = lib.readHeader(handle, &header);
            if (out.end != ERAR_SUCCESS) break;
            out.names.push_back(header.FileName);
            out.flags.push_back(header.Flags);
            out.sizes.push_back(header.UnpSize);
            // Each record must show the archive path exactly as it was passed to open.
            EXPECT_EQ(std::string(header.ArcName), file.string());
            const int skipped = lib.processFile(handle, RAR_SKIP, nullptr, nullptr);
            if (skipped != ERAR_SUCCESS) {
                out.end = skipped;
                break;
            }
        }
        EXPECT_EQ(lib.close(handle), ERAR_SUCCESS);
        return out;
    }

    // Extracts the entry at `index` to `target`; the code of the extraction (or of the
    // step that failed before it).
    int extract(const fs::path& archiveFile, size_t index, const std::string& target, const char* password = nullptr)
    {
        unsigned result = 0;
        RARHandle handle = openArchive(archiveFile, RAR_OM_EXTRACT, result);
        if (!handle) return static_cast<int>(result);
        // The password is set before the first header is read.
        if (password) lib.setPassword(handle, const_cast<char*>(password));
        RARHeaderData header{};
        int code = ERAR_SUCCESS;
        // Entries before index are skipped, and the loop stops at the first failing code. The
        // handle is closed either way, and the close result is not checked.
        for (size_t i = 0; i <= index && code == ERAR_SUCCESS; ++i) {
            code = lib.readHeader(handle, &header);
            if (code != ERAR_SUCCESS) break;
            if (i < index) {
                code = lib.processFile(handle, RAR_SKIP, nullptr, nullptr);
            } else {
                std::string name = target;
                code = lib.processFile(handle, RAR_EXTRACT, nullptr, name.data());
            }
        }
        lib.close(handle);
        return code;
    }

    Library lib;
    TempFolder temp;
};

// An entry the writer marks encrypted, used to check the encrypted flag and both password results.
RarWriter::Entry encryptedEntry()
{
    RarWriter::Entry e;
    e.name = "secret.dll";
    e.data = "0123456789";
    e.encrypted = true;
    return e;
}

TEST_F(UnRARTest, ListsEveryEntryWithBackslashSeparatorsSizesAndFlags)
{
    const fs::path file = temp.path() / "all.rar";
    // The entries cover nested paths, Unix-host names with "/", a folder, parent steps, a drive
    // prefix, a "|", an empty file, an encrypted file and a symbolic link. Listing rejects none of
    // them.
    ASSERT_TRUE(RarWriter()
                    .file("sub\\deep\\One.dll", "first")
                    .file("two.dll", "second!", RarWriter::Host::Unix)
                    .file("unix/dir/three.dll", "3", RarWriter::Host::Unix)
                    .folder("Variants")
                    .file("..\\..\\x.dll", "up")
                    .file("c:x.dll", "drive")
                    .file("a|b.dll", "bar")
                    .file("empty.dll", "")
                    .add(encryptedEntry())
                    .unixSymlink("link.dll", "/etc/passwd")
                    .save(file));
    const Listed listed = list(file);
    // Names come back in stored order and unchanged, except that "/" becomes "\".
    const std::vector<std::string> names{"sub\\deep\\One.dll", "two.dll",  "unix\\dir\\three.dll",
                                         "Variants",         "..\\..\\x.dll", "c:x.dll",
                                         "a|b.dll",          "empty.dll", "secret.dll",
                                         "link.dll"};
    EXPECT_EQ(listed.names, names);
    EXPECT_EQ(listed.end, ERAR_END_ARCHIVE);
    ASSERT_EQ(listed.flags.size(), names.size());
    // Entry 0 "first" holds 5 bytes, entry 1 "second!" 7, and entry 7 is empty.
    EXPECT_EQ(listed.sizes[0], 5u);
    EXPECT_EQ(listed.sizes[1], 7u);
    EXPECT_EQ(listed.sizes[7], 0u);
    // Entry 3 is the folder and entry 8 the encrypted file.
    EXPECT_EQ(listed.flags[3] & RHDF_DIRECTORY, RHDF_DIRECTORY);
    EXPECT_EQ(listed.flags[0] & RHDF_DIRECTORY, 0u);
    EXPECT_EQ(listed.flags[8] & RHDF_ENCRYPTED, RHDF_ENCRYPTED);
    EXPECT_EQ(listed.flags[0] & RHDF_ENCRYPTED, 0u);
}

TEST_F(UnRARTest, ReportsBrokenAndForeignArchives)
{
    const RarWriter two = RarWriter().file("a.dll", "aaaa").file("b.dll", "bbbb");
    const std::string good = two.bytes();
    struct Case {
        const char* what;
        std::string bytes;
        bool create;
        std::vector<std::string> names;  // listed before the walk ended
        int end;
    };
    // A missing file fails the plain open check with ERAR_EOPEN, while an empty or non-RAR file is
    // rejected by libarchive with ERAR_BAD_ARCHIVE. Damage at the second entry lists a.dll before
    // the walk ends with ERAR_BAD_DATA.
    const std::vector<Case> cases{
        {"missing file", "", false, {}, ERAR_EOPEN},
        {"empty file", "", true, {}, ERAR_BAD_ARCHIVE},
        {"not an archive", "PK\x03\x04 this is something else entirely", true, {}, ERAR_BAD_ARCHIVE},
        {"broken header CRC of the second entry", two.bytesWithBrokenHeaderCrc(1), true, {"a.dll"}, ERAR_BAD_DATA},
        {"broken header CRC of the first entry", two.bytesWithBrokenHeaderCrc(0), true, {}, ERAR_BAD_DATA},
        {"cut inside the second header", good.substr(0, 7 + 13 + 37 + 4 + 10), true, {"a.dll"}, ERAR_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = temp.path() / "case.rar";
        // Removing first matters for the missing-file case; remove returns false for a missing
        // file instead of throwing.
        fs::remove(file);
        if (c.create) writeFile(file, c.bytes);
        const Listed listed = list(file);
        EXPECT_EQ(listed.names, c.names);
        EXPECT_EQ(listed.end, c.end);
    }
}

TEST_F(UnRARTest, ExtractsOnlyWholePlainFilesAndLeavesTheTargetOtherwise)
{
    const fs::path archiveFile = temp.path() / "x.rar";
    RarWriter writer;
    writer.file("sub\\good.dll", "new renderer bytes")  // 0
        .folder("folder.dll")                          // 1
        .unixSymlink("link.dll", "/etc/passwd")        // 2
        .add(encryptedEntry())                         // 3
        .file("empty.dll", "")                         // 4
        .file("last.dll", std::string(300, 'L'));      // 5
    ASSERT_TRUE(writer.save(archiveFile));
    // The same archive cut short inside the last entry's data.
    const fs::path truncatedFile = temp.path() / "cut.rar";
    const std::string whole = writer.bytes();
    // Reading this entry then hits a read error or a short byte count, and both give
    // ERAR_BAD_DATA.
    writeFile(truncatedFile, whole.substr(0, whole.size() - 7 - 100));

    const fs::path game = temp.path() / "game";
    fs::create_directories(game);
    struct Case {
        const char* what;
        const fs::path* archive;
        size_t index;
        const char* password;
        int code;
        const char* content;  // the target afterwards; null: the old content
    };
    // The folder and the link are refused by extract's plain-file check. The encrypted entry is
    // refused before any file is made. The cut data fails after the temporary was written, so no
    // rename happens.
    const std::vector<Case> cases{
        {"plain file", &archiveFile, 0, nullptr, ERAR_SUCCESS, "new renderer bytes"},
        {"empty file", &archiveFile, 4, nullptr, ERAR_SUCCESS, ""},
        {"folder", &archiveFile, 1, nullptr, ERAR_ECREATE, nullptr},
        {"symbolic link", &archiveFile, 2, nullptr, ERAR_ECREATE, nullptr},
        {"encrypted without password", &archiveFile, 3, nullptr, ERAR_MISSING_PASSWORD, nullptr},
        {"encrypted with a password", &archiveFile, 3, "pw", ERAR_UNKNOWN_FORMAT, nullptr},
        {"data cut short", &truncatedFile, 5, nullptr, ERAR_BAD_DATA, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = game / "d3da.dll";
        // Each case rewrites the old content first, so a changed target can only come from that
        // case's extraction.
        writeFile(target, "old renderer");
        EXPECT_EQ(extract(*c.archive, c.index, target.string(), c.password), c.code);
        EXPECT_EQ(readFile(target), c.content ? std::string(c.content) : std::string("old renderer"));
        // Nothing else lands in the folder: no temporary survives.
        EXPECT_EQ(folderListing(game), std::vector<std::string>{"d3da.dll"});
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Only a successful extraction replaced the file, so only then does its mode come from
        // createTemporary's fchmod to 0644.
        if (c.code == ERAR_SUCCESS) {
            EXPECT_EQ(st.st_mode & 0777, 0644u);
        }
    }
}

// A symbolic link at the target must be replaced by the new file, while the file it points to
// keeps its bytes.
TEST_F(UnRARTest, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt)
{
    const fs::path archiveFile = temp.path() / "x.rar";
    ASSERT_TRUE(RarWriter().file("v.dll", "variant").save(archiveFile));
    const fs::path outside = temp.path() / "outside.txt";
    writeFile(outside, "keep me");
    const fs::path game = temp.path() / "Game";
    fs::create_directories(game);
    fs::create_symlink(outside, game / "d3da.dll");
    // The destination as a Windows path in other case: mapped onto the existing names.
    const char* saved = std::getenv("PLATFORM_DRIVE_Q");
    ::setenv("PLATFORM_DRIVE_Q", temp.path().c_str(), 1);
    EXPECT_EQ(extract(archiveFile, 0, "Q:\\GAME\\D3DA.DLL"), ERAR_SUCCESS);
    if (saved)
        ::setenv("PLATFORM_DRIVE_Q", saved, 1);
    else
        ::unsetenv("PLATFORM_DRIVE_Q");
    // rename replaced the link itself, so outside.txt keeps its content and the target is now a
    // regular file.
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(game / "d3da.dll"));
    EXPECT_EQ(readFile(game / "d3da.dll"), "variant");
    EXPECT_EQ(folderListing(game), std::vector<std::string>{"d3da.dll"});
}

TEST_F(UnRARTest, RefusesExtractionWithoutAFileNameOrIntoAMissingFolder)
{
    const fs::path archiveFile = temp.path() / "x.rar";
    ASSERT_TRUE(RarWriter().file("v.dll", "variant").save(archiveFile));
    // An empty name is refused before any file is made.
    EXPECT_EQ(extract(archiveFile, 0, ""), ERAR_ECREATE);
    // open in a missing folder fails with an error other than EEXIST, so createTemporary stops at
    // once. Afterwards the folder still holds only the archive.
    EXPECT_EQ(extract(archiveFile, 0, (temp.path() / "no" / "such" / "v.dll").string()), ERAR_ECREATE);
    EXPECT_EQ(folderListing(temp.path()), std::vector<std::string>{"x.rar"});
}

TEST_F(UnRARTest, ProcessingWithoutAHeaderAndNullHandlesFailCleanly)
{
    const fs::path archiveFile = temp.path() / "x.rar";
    ASSERT_TRUE(RarWriter().file("v.dll", "variant").save(archiveFile));
    unsigned result = 0;
    RARHandle handle = openArchive(archiveFile, RAR_OM_EXTRACT, result);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(result, static_cast<unsigned>(ERAR_SUCCESS));
    // Processing before any header gives ERAR_UNKNOWN, because no entry is remembered yet.
    EXPECT_EQ(lib.processFile(handle, RAR_SKIP, nullptr, nullptr), ERAR_UNKNOWN);
    RARHeaderData header{};
    EXPECT_EQ(lib.readHeader(handle, &header), ERAR_SUCCESS);
    // RAR_TEST reads the whole entry without writing it and compares the byte count with the
    // stored size.
    EXPECT_EQ(lib.processFile(handle, RAR_TEST, nullptr, nullptr), ERAR_SUCCESS);
    EXPECT_EQ(lib.readHeader(handle, &header), ERAR_END_ARCHIVE);
    EXPECT_EQ(lib.close(handle), ERAR_SUCCESS);
    // Each export given a null handle or null data fails with its code, or simply returns, instead
    // of crashing.
    EXPECT_EQ(lib.close(nullptr), ERAR_ECLOSE);
    EXPECT_EQ(lib.readHeader(nullptr, &header), ERAR_UNKNOWN);
    lib.setPassword(nullptr, nullptr);
    EXPECT_EQ(lib.open(nullptr), nullptr);
}

}  // namespace
