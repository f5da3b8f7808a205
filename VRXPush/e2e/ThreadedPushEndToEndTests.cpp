// The push library as a game meets it: VRXPush.so and libmrbupd.so loaded by the binder
// by their default names, a patch server on loopback offering versions of a package,
// and the install checked on disk and in the registry store.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "VRXClient2/Binder/DLLBinder.h"
#include "VRXPush/PatchPackage.h"
#include "platform/Registry.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PatchPackageWriter.h"

namespace fs = std::filesystem;

namespace {

// SetUp writes the patch server settings under this key, and the installed reg.upd script writes
// its Version value here too.
constexpr char kSystemKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\System";
constexpr char kVexmoorKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor";
// The peer serves Server() at this path, and the files are requested below it under "files/",
// which FileRequests counts.
constexpr char kPackagePath[] = "/Lib/VRX/System/";

fs::path makeTempFolder(const char* stem)
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern string
    // becomes the folder's path. A failure aborts, since no test can run without the folder.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// The registry store of this program, in a temporary folder, set before main.
struct RegistryStore {
    fs::path folder = makeTempFolder("push-e2e-registry");
    // The last argument 1 makes setenv overwrite any PLATFORM_REGISTRY inherited from the
    // environment, so the tests use only this temporary store.
    RegistryStore() { ::setenv("PLATFORM_REGISTRY", (folder / "registry.reg").c_str(), 1); }
    ~RegistryStore()
    {
        std::error_code ignored;
        // The error_code overload of remove_all reports a failure instead of throwing, which
        // matters in a destructor that runs at program exit.
        fs::remove_all(folder, ignored);
    }
} g_registryStore;

std::string readText(const fs::path& path)
{
    // Binary mode keeps the "\r\n" bytes as written, so the comparison with the script checks its
    // exact bytes. A missing file reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using EnQSystemPatch = int32_t (*)(int32_t);
using StartUpdates = int32_t (*)();
using GetUpdateStatus = int32_t (*)(uint32_t*, uint32_t*);
using EnQPatch = int32_t (*)(const PatchPackage*);
using Abort = int32_t (*)();

class ThreadedPushEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = makeTempFolder("push-e2e");
        // The old working folder is kept so that TearDown can return to it before removing
        // m_folder.
        m_previous = fs::current_path();
        fs::current_path(m_folder);  // the library writes its log here
        ASSERT_TRUE(m_peer.start());
        m_peer.serveFolder(kPackagePath, Server());
        platform::Registry& registry = platform::Registry::instance();
        // Deleting the whole vendor key first leaves each test with only the values set below,
        // whatever an earlier test wrote.
        registry.deleteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook");
        registry.setString(kSystemKey, "PatchServerIP", "127.0.0.1");
        registry.setString(kSystemKey, "PatchServerPort", std::to_string(m_peer.port()));
        // Packages signed with m_key (seed 11) match this public key. The second test shows that a
        // package signed with seed 12 installs nothing.
        registry.setString(kSystemKey, "PatchPublicKey", m_key.PublicHex());
        // Kind 0 is queued under InstallPath, so the System package lands in Install/System, which
        // is the folder Installed() names.
        registry.setString(kVexmoorKey, "InstallPath", (m_folder / "Install").string());

        ASSERT_EQ(LoadDLLType(DLLTYPE_VRXPUSH), 1);
        // Loading the push library must also have loaded the DLLTYPE_MORRABIN module.
        ASSERT_NE(DLLTypeModule[DLLTYPE_MORRABIN], nullptr);
        // The function addresses come from the binder's table by slot and are cast to the
        // signatures declared above.
        auto table = DLLFunctionTable(DLLTYPE_VRXPUSH);
        m_enqueue = reinterpret_cast<EnQSystemPatch>(table[VRXPushSlot::VRXPush_EnQSystemPatch].address);
        m_start = reinterpret_cast<StartUpdates>(table[VRXPushSlot::VRXPush_StartUpdates].address);
        m_status = reinterpret_cast<GetUpdateStatus>(table[VRXPushSlot::VRXPush_GetUpdateStatus].address);
        m_enqueuePackage = reinterpret_cast<EnQPatch>(table[VRXPushSlot::VRXPush_EnQPatch].address);
        m_abort = reinterpret_cast<Abort>(table[VRXPushSlot::VRXPush_Abort].address);
    }
    void TearDown() override
    {
        // Unloading runs the library's destructor, which ends the engine and aborts any run in
        // progress. That happens before the peer and the folders go away.
        UnloadDLLType(DLLTYPE_VRXPUSH);
        m_peer.stop();
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path Server() const { return m_folder / "server" / "System"; }
    fs::path Installed() const { return m_folder / "Install" / "System"; }

    // Queues the system package, starts a run (which sets the status to 0 at once) and
    // polls until it ends (bounded).
    int32_t RunUpdates()
    {
        // Kind 0 queues the System package under InstallPath; 1 means it was queued.
        EXPECT_EQ(m_enqueue(0), 1);
        EXPECT_EQ(m_start(), 1);
        // The 60-second deadline keeps a stuck run from hanging the test, and ADD_FAILURE below
        // reports that case.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int32_t status = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            uint32_t total = 0;
            uint32_t downloaded = 0;
            status = m_status(&total, &downloaded);
            // This is checked on every poll: the downloaded count must never pass the total.
            EXPECT_LE(downloaded, total);
            // A status of 5 or more means the run ended. The tests expect 5 for an install and 6
            // for a refused download.
            if (status >= 5)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the run did not end";
        return status;
    }
    std::size_t FileRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : m_peer.requests())
            count += request.path.rfind(std::string(kPackagePath) + "files/", 0) == 0;
        return count;
    }
    std::vector<std::string> StagedFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Installed() / "Stage")) {
            const std::string name = entry.path().filename().string();
            // properties.txt and ReLoc.txt are left out, so after a complete install this list
            // should be empty.
            if (entry.is_regular_file() && name != "properties.txt" && name != "ReLoc.txt")
                files.push_back(fs::relative(entry.path(), Installed() / "Stage").generic_string());
        }
        return files;
    }

    fs::path m_folder;
    fs::path m_previous;
    peers::HttpPeer m_peer;
    peers::TestSigningKey m_key{11};
    EnQSystemPatch m_enqueue = nullptr;
    StartUpdates m_start = nullptr;
    GetUpdateStatus m_status = nullptr;
    EnQPatch m_enqueuePackage = nullptr;
    Abort m_abort = nullptr;
};

TEST_F(ThreadedPushEndToEnd, InstallsANewVersionFindsNothingToDoThenFetchesOnlyTheChange)
{
    // The script's second line writes under another vendor's key and its third deletes the whole
    // machine hive. The checks below expect only the Version line to take effect.
    const char* script =
        "; settings of version 2\r\n"
        "SETREGVALUE HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\System;Version;2;REG_SZ\r\n"
        "SETREGVALUE HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Run;Evil;x;REG_SZ\r\n"
        "DELETEREGKEY HKEY_LOCAL_MACHINE\r\n";
    peers::PatchPackageWriter writer(Server());
    writer.AddFile("Data/Tracks/track1.dat", std::string(5000, 't'));
    writer.AddFile("Data/cars.txt", "car list 2");
    writer.AddFile("readme.txt", "version 2");
    writer.AddFile("reg.upd", script);
    writer.Publish("2", m_key);

    // The first run fetches all four files, installs them, applies reg.upd to the registry and
    // leaves no staged file.
    EXPECT_EQ(RunUpdates(), 5);
    EXPECT_EQ(readText(Installed() / "Data" / "Tracks" / "track1.dat"), std::string(5000, 't'));
    EXPECT_EQ(readText(Installed() / "Data" / "cars.txt"), "car list 2");
    EXPECT_EQ(readText(Installed() / "readme.txt"), "version 2");
    EXPECT_EQ(readText(Installed() / "reg.upd"), script);
    platform::Registry& registry = platform::Registry::instance();
    EXPECT_EQ(registry.getString(kSystemKey, "Version"), "2");
    // The write under Microsoft leaves no key, and the delete of the whole hive leaves the System
    // key in place.
    EXPECT_FALSE(registry.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft"));
    EXPECT_TRUE(registry.keyExists(kSystemKey));
    EXPECT_TRUE(StagedFiles().empty());
    // There is one request per file.
    EXPECT_EQ(FileRequests(), 4u);

    // Nothing new: the run ends at 5 without asking for a file.
    EXPECT_EQ(RunUpdates(), 5);
    EXPECT_EQ(FileRequests(), 4u);

    // Version 3 changes one file: only it is fetched.
    writer.AddFile("Data/cars.txt", "car list 3");
    // Truncating index.txt lets a fresh writer republish the current files as version 3, with
    // cars.txt already changed above, so only that file differs from what is installed.
    std::ofstream(Server() / "index.txt", std::ios::trunc);
    peers::PatchPackageWriter three(Server());
    for (const char* name : {"Data/Tracks/track1.dat", "Data/cars.txt", "readme.txt", "reg.upd"})
        three.AddFile(name, readText(Server() / "files" / name));
    three.Publish("3", m_key);
    EXPECT_EQ(RunUpdates(), 5);
    // Exactly one more file request is made, and it is for cars.txt; the unchanged files are not
    // fetched again.
    EXPECT_EQ(FileRequests(), 5u);
    EXPECT_EQ(m_peer.requests().back().path, std::string(kPackagePath) + "files/Data/cars.txt");
    EXPECT_EQ(readText(Installed() / "Data" / "cars.txt"), "car list 3");
    EXPECT_TRUE(StagedFiles().empty());
}

TEST_F(ThreadedPushEndToEnd, ADownloadThatDiffersFromTheIndexIsNeverInstalled)
{
    peers::PatchPackageWriter writer(Server());
    writer.AddFile("readme.txt", "version 2");
    writer.Publish("2", m_key);
    EXPECT_EQ(RunUpdates(), 5);

    peers::PatchPackageWriter three(Server());
    three.AddFile("readme.txt", "version 3");
    three.Publish("3", m_key);
    // The fault makes the peer serve other bytes for readme.txt, so the download no longer matches
    // the signed index.
    m_peer.setFault(std::string(kPackagePath) + "files/readme.txt", {peers::HttpFault::Kind::OtherBytes, 0});
    // The run ends at 6, the installed file keeps version 2, and the stage's error log holds one
    // code.
    EXPECT_EQ(RunUpdates(), 6);
    EXPECT_EQ(readText(Installed() / "readme.txt"), "version 2");
    EXPECT_EQ(readText(Installed() / "Stage" / "Err_Log.txt"), "1099\n");

    // A package signed by another key installs nothing either.
    peers::PatchPackageWriter other(Server());
    other.AddFile("readme.txt", "version 4");
    other.Publish("4", peers::TestSigningKey(12));
    // With the faults cleared, the only thing wrong with version 4 is the key that signed it.
    m_peer.clearFaults();
    EXPECT_EQ(RunUpdates(), 6);
    EXPECT_EQ(readText(Installed() / "readme.txt"), "version 2");
}

TEST_F(ThreadedPushEndToEnd, AbortStopsARateCappedDownloadWithinASecond)
{
    // A second served folder holds a package outside the install tree. It is queued through
    // VRXPush_EnQPatch with its own dir.
    m_peer.serveFolder("/Slow/", m_folder / "server" / "Slow");
    peers::PatchPackageWriter writer(m_folder / "server" / "Slow");
    writer.AddGeneratedFile("slow.bin", 300000, 8);
    writer.Publish("2", m_key);
    PatchPackage package{};
    const std::string dir = (m_folder / "Slow").string();
    std::snprintf(package.dir, sizeof package.dir, "%s", dir.c_str());
    std::snprintf(package.name, sizeof package.name, "Slow");
    package.maxBandwidth = 60000;
    ASSERT_EQ(m_enqueuePackage(&package), 1);
    ASSERT_EQ(m_start(), 1);

    // Wait (bounded) until bytes arrive, then abort.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t total = 0;
    uint32_t downloaded = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        m_status(&total, &downloaded);
        if (downloaded > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(downloaded, 0u);
    // downloaded below total shows that the abort comes in the middle of the download.
    ASSERT_LT(downloaded, total);
    const auto aborted = std::chrono::steady_clock::now();
    ASSERT_EQ(m_abort(), 1);
    int32_t status = 0;
    // This polls for an end status with a 10-second bound, while the check after it demands that
    // the run end in under one second.
    while ((status = m_status(nullptr, nullptr)) < 5 &&
           std::chrono::steady_clock::now() < aborted + std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(std::chrono::steady_clock::now() - aborted, std::chrono::seconds(1));
    // An aborted run ends in a failure status, not 5.
    EXPECT_GE(status, 6);
    // Neither the target folder nor the stage keeps a partial slow.bin.
    EXPECT_FALSE(fs::exists(m_folder / "Slow" / "slow.bin"));
    EXPECT_FALSE(fs::exists(m_folder / "Slow" / "Stage" / "slow.bin"));
}

}  // namespace
