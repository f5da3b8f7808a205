// The updater against the HTTP patch server on loopback: a golden index, signatures and
// keys, hostile indexes, every server fault with its error class, the receive-rate cap,
// an abort mid-transfer and the proxy. Packages are built by the tests' own writer
// (OpenSSL hashes and signatures).
#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/mrbupd/PackageIndex.h"
#include "outside/mrbupd/mrbupd.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PatchPackageWriter.h"
#include "tests/support/RefusingPort.h"

namespace fs = std::filesystem;
using peers::HttpFault;

namespace {

// The hash the golden index lists for the bytes "abc"; the index line reads hash, size, then name.
constexpr char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The hash the golden index lists for the empty file, with size 0.
constexpr char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr char kFox[] = "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592";
// 43 characters, so the index lists fox.txt with size 43 and the whole download is 3 + 0 + 43 = 46
// bytes.
constexpr char kFoxText[] = "The quick brown fox jumps over the lazy dog";

// Binary mode, so the text compares byte for byte with what the writer served.
std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One status event, with its text copied and a null text kept as "".
struct Recorded {
    uint16_t code;
    std::string text;
};

class ThreadedUpdater : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the XXXXXX in place, so afterwards pattern holds the name of the
        // folder it made.
        char pattern[] = "/tmp/mrbupd-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ASSERT_TRUE(m_peer.start());
        // Url() ends in "/Game", so the index arrives from server/Game/index.txt and each file
        // from server/Game/files/...; FileRequests counts the latter.
        m_peer.serveFolder("/Game/", m_folder / "server" / "Game");
    }
    void TearDown() override
    {
        // Every handle Open made is ended before the peer stops.
        for (MRBHANDLE handle : m_handles)
            mrbTermUpdate(handle);
        m_peer.stop();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path Stage() const { return m_folder / "stage"; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_peer.port()) + "/Game"; }

    // The stage and url strings die when Open returns, so every later call runs on a handle whose
    // init texts are gone. An empty key leaves PatchPublicKey unset, which the "no key" case
    // relies on.
    MRBHANDLE Open(const std::string& url, const std::string& key)
    {
        mrbInitParams params{};
        const std::string stage = Stage().string();
        params.baseDirectory = stage.c_str();
        params.statusCallback = &ThreadedUpdater::OnStatus;
        params.applicationName = "VRXPush.DLL";
        params.context = this;
        params.options = MRB_INIT_OPTIONS;
        params.url = url.c_str();
        MRBHANDLE handle = mrbInitUpdate(&params);
        if (handle) {
            m_handles.push_back(handle);
            if (!key.empty())
                mrbSetProperty(handle, "PatchPublicKey", key.c_str());
        }
        return handle;
    }
    // This peer's package, checked against the public half of the key the writer signs with.
    MRBHANDLE Open() { return Open(Url(), m_key.PublicHex()); }

    // A copy taken under the lock, so the caller can walk it while callbacks still append.
    std::vector<Recorded> Events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void ClearEvents()
    {
        std::lock_guard guard(m_lock);
        m_events.clear();
    }
    // Keeps codes from 1000 up to 4999 as errors: 1099 is kept, while 5011 (progress) and the
    // 100-506 events are dropped.
    std::vector<uint16_t> ErrorCodes()
    {
        std::vector<uint16_t> codes;
        for (const Recorded& event : Events()) {
            if (event.code >= 1000 && event.code < 5000)
                codes.push_back(event.code);
        }
        return codes;
    }
    // rfind at position 0 is a prefix test, so index.txt and index.sig are not counted, only
    // package file downloads.
    std::size_t FileRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : m_peer.requests())
            count += request.path.rfind("/Game/files/", 0) == 0;
        return count;
    }
    // Files in the stage, "/"-separated, besides the updater's own state.
    std::vector<std::string> Staged() const
    {
        // The error_code form of the iterator gives an empty list when the stage does not exist
        // yet. Sorting is by bytes, so "Nested/..." comes before "abc.txt" because uppercase sorts
        // before lowercase.
        std::vector<std::string> files;
        std::error_code ignored;
        for (auto walk = fs::recursive_directory_iterator(Stage(), ignored);
             walk != fs::recursive_directory_iterator(); ++walk) {
            if (walk->is_regular_file() && walk->path().filename() != "properties.txt")
                files.push_back(fs::relative(walk->path(), Stage()).generic_string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Answer of the status callback to every event from now on (and once progress
    // reaches `atPercent`, when given).
    int answer = 0;
    // -1: never stop on progress.
    int stopAtPercent = -1;
    // When the answer switched to 1; compared with the moment mrbUpdate returns.
    std::chrono::steady_clock::time_point stoppedAt;

    fs::path m_folder;
    peers::HttpPeer m_peer;
    // Two different keys: m_key signs the packages, m_otherKey stands for a wrong one.
    peers::TestSigningKey m_key{7};
    peers::TestSigningKey m_otherKey{9};

private:
    // Records each event under the lock and returns the current answer. On the first progress
    // event at or above stopAtPercent it sets the answer to 1 and notes the time; for example,
    // with stopAtPercent 20 the text "20%" reads as 20, since atoi stops at '%', and from then on
    // every event gets 1.
    static int OnStatus(uint16_t code, const char* text, void* context)
    {
        auto* self = static_cast<ThreadedUpdater*>(context);
        std::lock_guard guard(self->m_lock);
        self->m_events.push_back({code, text ? text : ""});
        if (code == MRB_EVENT_PROGRESS && self->stopAtPercent >= 0 &&
            std::atoi(text) >= self->stopAtPercent && self->answer == 0) {
            self->answer = 1;
            self->stoppedAt = std::chrono::steady_clock::now();
        }
        return self->answer;
    }

    // Guards m_events and the answer change, shared by the callback and the accessors.
    std::mutex m_lock;
    std::vector<Recorded> m_events;
    std::vector<MRBHANDLE> m_handles;
};

// Same fixture, with the package writer at the served folder.
class ThreadedUpdaterPackage : public ThreadedUpdater {
protected:
    // The writer needs m_folder, which only exists once the base SetUp has made it.
    void SetUp() override
    {
        ThreadedUpdater::SetUp();
        writer = std::make_unique<peers::PatchPackageWriter>(ServerFolder());
    }
    fs::path ServerFolder() const { return m_folder / "server" / "Game"; }
    std::unique_ptr<peers::PatchPackageWriter> writer;
};

TEST_F(ThreadedUpdaterPackage, AGoldenIndexIsFetchedStagedAndThenFoundInstalled)
{
    writer->AddFile("abc.txt", "abc");
    writer->AddFile("empty.dat", "");
    writer->AddFile("Nested/Deep/fox.txt", kFoxText);
    // Files appear in the order they were added, each as hash, size and name.
    const std::string index = writer->Publish("2", m_key);
    EXPECT_EQ(index, std::string("MRBINDEX 1\nversion 2\n") + kAbc + " 3 abc.txt\n" + kEmpty +
                         " 0 empty.dat\n" + kFox + " 43 Nested/Deep/fox.txt\n");

    MRBHANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    // A fresh stage needs a prepare before the check.
    EXPECT_NE(mrbIsPrepareNeeded(handle), 0);
    ASSERT_EQ(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    EXPECT_NE(mrbVerifyEx(handle, MRB_PREPARE_FLAGS), 0);  // nothing installed yet
    uint64_t bytes = 0;
    ASSERT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_AVAILABLE);
    // 3 + 0 + 43 bytes, all three files being absent.
    EXPECT_EQ(bytes, 46u);
    // Cleared here so the first event recorded belongs to mrbUpdate.
    ClearEvents();
    ASSERT_EQ(mrbUpdate(handle, 0, 0), 0);

    EXPECT_EQ(Staged(), (std::vector<std::string>{"Nested/Deep/fox.txt", "abc.txt", "empty.dat"}));
    EXPECT_EQ(readText(Stage() / "Nested/Deep/fox.txt"), kFoxText);
    std::vector<std::string> manifest;
    for (const Recorded& event : Events()) {
        if (event.code == MRB_EVENT_INSTALL || event.code == MRB_EVENT_CREATE || event.code == MRB_EVENT_BUILD)
            manifest.push_back(std::to_string(event.code) + " " + event.text);
    }
    // Each file is reported once as an install (106); no create or build events are sent.
    EXPECT_EQ(manifest, (std::vector<std::string>{"106 abc.txt", "106 empty.dat", "106 Nested/Deep/fox.txt"}));
    EXPECT_EQ(Events().front().code, MRB_EVENT_START_PROGRESS);

    // Installed where the caller says: a new handle (state only in properties.txt) finds
    // nothing to do, then exactly the one file whose bytes changed at the same size.
    const fs::path target = Stage().parent_path() / "target";
    // Moves each staged file to the target and reports it with backslash separators, as a caller
    // on Windows would write it.
    for (const char* name : {"abc.txt", "empty.dat", "Nested/Deep/fox.txt"}) {
        fs::create_directories((target / name).parent_path());
        fs::rename(Stage() / name, target / name);
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        ASSERT_EQ(mrbSetLocation(handle, relative.c_str(), (target / name).c_str()), 0);
    }
    // Baseline, so that only downloads made by the second handle are counted.
    const std::size_t requests = FileRequests();
    // A second handle over the same stage sees the earlier locations only through what the first
    // handle left on disk.
    MRBHANDLE again = Open();
    ASSERT_EQ(mrbPrepareEx(again, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    EXPECT_EQ(mrbVerifyEx(again, MRB_PREPARE_FLAGS), 0);
    EXPECT_EQ(mrbIsUpdateAvailable(again, &bytes), MRB_NO_UPDATE);
    // Same size (3 bytes) but other bytes, so only a content check finds it: one 3-byte update,
    // one file request, and only abc.txt staged.
    std::ofstream(target / "abc.txt", std::ios::trunc) << "abd";
    EXPECT_EQ(mrbIsUpdateAvailable(again, &bytes), MRB_UPDATE_AVAILABLE);
    EXPECT_EQ(bytes, 3u);
    ASSERT_EQ(mrbUpdate(again, 0, 0), 0);
    EXPECT_EQ(FileRequests(), requests + 1);
    EXPECT_EQ(Staged(), std::vector<std::string>{"abc.txt"});
}

TEST_F(ThreadedUpdaterPackage, AnIndexThatIsNotSignedByTheKeyFetchesNothing)
{
    writer->AddFile("abc.txt", "abc");
    const std::string index = writer->Publish("2", m_key);
    // Each case opens its own handle; only served overwrites index.txt, without re-signing it.
    struct Case {
        const char* what;
        std::string key;
        std::string served;  // index.txt as served ("" keeps the signed one)
    } cases[] = {
        {"another key", m_otherKey.PublicHex(), ""},
        {"no key", "", ""},
        {"a key that is no hex", std::string(64, 'z'), ""},
        {"a changed index", m_key.PublicHex(), index + std::string(kEmpty) + " 0 more.txt\n"},
    };
    // "a changed index" comes last because it replaces the signed index.txt on the server for
    // every case after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.served.empty())
            std::ofstream(ServerFolder() / "index.txt", std::ios::trunc) << c.served;
        ClearEvents();
        MRBHANDLE handle = Open(Url(), c.key);
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
        // Exactly one error event, and in the general class, whatever kind of mismatch it is.
        EXPECT_EQ(ErrorCodes(), std::vector<uint16_t>{MRB_ERROR_GENERAL});
        uint64_t bytes = 0;
        EXPECT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_ERROR);
        EXPECT_NE(mrbUpdate(handle, 0, 0), 0);
    }
    // Across all four cases no package file was ever requested.
    EXPECT_EQ(FileRequests(), 0u);
    EXPECT_TRUE(Staged().empty());
}

TEST_F(ThreadedUpdaterPackage, HostileIndexesAreRefusedWhole)
{
    const std::string head = "MRBINDEX 1\nversion 3\n";
    const std::string line = std::string(kAbc) + " 3 ";
    // Each index is validly signed by PublishRaw, so refusal rests on content alone: escaping or
    // absolute paths, backslashes, drive prefixes, dot segments, the updater's own file names in
    // any case, case-only duplicates, a name used as both file and folder, a tab, a negative,
    // non-hex or oversized field, a missing final newline, and a wrong or short header.
    for (const std::string& index : std::vector<std::string>{
             head + line + "../x\n", head + line + "/etc/x\n", head + line + "a\\b\n",
             head + line + "a/../../x\n", head + line + "C:x\n", head + line + "a/./b\n",
             head + line + "manifest.txt\n", head + line + "Err_Log.txt\n", head + line + "PROPERTIES.TXT\n",
             head + line + "a.txt\n" + line + "A.TXT\n", head + line + "a\n" + line + "a/b\n",
             head + line + "a\tb\n", head + std::string(kAbc) + " -3 a\n", head + "zz 3 a\n",
             head + line + "a", std::string("MRBINDEX 2\nversion 3\n"), std::string("MRBINDEX 1\n"),
             head + std::string(kAbc) + " 999999999999999999 a\n"}) {
        SCOPED_TRACE(index);
        writer->PublishRaw(index, m_key);
        ClearEvents();
        MRBHANDLE handle = Open();
        EXPECT_NE(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
        EXPECT_EQ(ErrorCodes(), std::vector<uint16_t>{MRB_ERROR_GENERAL});
        // The parser alone refuses the same text, apart from any download.
        EXPECT_FALSE(mrb::ParsePackageIndex(index));
    }
    EXPECT_EQ(FileRequests(), 0u);
}

TEST_F(ThreadedUpdaterPackage, ANameLikeAnUpdaterTemporaryIsRefused)
{
    // Both files listed, signed and served with their bytes: were the index taken, one
    // file's download would land on the other's temporary.
    const std::vector<std::vector<std::string>> packages = {
        {"x.dll", "x.dll.mrbpart"}, {"x.dll.mrbpart", "x.dll"}, {"x.dll", "X.DLL.MrbPart"},
        {"x.dll", "x.dll.mrbpart/y"}, {"properties.txt.mrbpart"}};
    // Each case starts from an emptied server folder and a new writer, so names from the previous
    // case are not served.
    for (const std::vector<std::string>& names : packages) {
        SCOPED_TRACE(names.front() + " " + names.back());
        fs::remove_all(ServerFolder());
        writer = std::make_unique<peers::PatchPackageWriter>(ServerFolder());
        for (const std::string& name : names)
            writer->AddFile(name, "bytes of " + name);
        writer->Publish("4", m_key);
        ClearEvents();
        MRBHANDLE handle = Open();
        EXPECT_NE(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
        // After the failed prepare, mrbUpdate returns exactly 1.
        EXPECT_EQ(mrbUpdate(handle, 0, 0), 1);
        EXPECT_EQ(ErrorCodes(), std::vector<uint16_t>{MRB_ERROR_GENERAL});
        EXPECT_TRUE(Staged().empty());
    }
    EXPECT_EQ(FileRequests(), 0u);

    // A temporary an earlier run left behind is the updater's own: made anew, and gone
    // once the file is in place.
    fs::remove_all(ServerFolder());
    writer = std::make_unique<peers::PatchPackageWriter>(ServerFolder());
    writer->AddFile("abc.txt", "abc");
    writer->Publish("5", m_key);
    fs::create_directories(Stage());
    std::ofstream(Stage() / "abc.txt.mrbpart") << "left over from an earlier run";
    MRBHANDLE handle = Open();
    // The leftover does not count as a refused name; the download replaces it and no .mrbpart
    // remains.
    ASSERT_EQ(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    ASSERT_EQ(mrbUpdate(handle, 0, 0), 0);
    EXPECT_EQ(Staged(), std::vector<std::string>{"abc.txt"});
    EXPECT_EQ(readText(Stage() / "abc.txt"), "abc");
}

TEST_F(ThreadedUpdaterPackage, EachServerFaultHasItsClassAndStagesNothing)
{
    writer->AddFile("first.txt", "first");
    // A 100000-byte file, large enough for the faults placed after 1000 bytes to strike
    // mid-transfer.
    writer->AddGeneratedFile("big.bin", 100000, 5);
    writer->Publish("2", m_key);
    struct Case {
        const char* what;
        const char* path;
        HttpFault fault;
        uint16_t code;
    } cases[] = {
        {"other bytes", "/Game/files/big.bin", {HttpFault::Kind::OtherBytes, 0}, MRB_ERROR_GENERAL},
        {"closed early", "/Game/files/big.bin", {HttpFault::Kind::CloseAfter, 1000}, MRB_ERROR_TRANSFER},
        {"longer length", "/Game/files/big.bin", {HttpFault::Kind::LongerLength, 10}, MRB_ERROR_TRANSFER},
        {"stall", "/Game/files/big.bin", {HttpFault::Kind::Stall, 1000}, MRB_ERROR_TRANSFER},
        {"file not found", "/Game/files/big.bin", {HttpFault::Kind::NotFound, 0}, MRB_ERROR_FILE_NOT_ON_SERVER},
        {"server error", "/Game/files/big.bin", {HttpFault::Kind::ServerError, 0}, MRB_ERROR_GENERAL},
        {"index not found", "/Game/index.txt", {HttpFault::Kind::NotFound, 0}, MRB_ERROR_NOT_ON_SERVER},
        {"index cut short", "/Game/index.txt", {HttpFault::Kind::CloseAfter, 20}, MRB_ERROR_TRANSFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no stage and only its own fault set.
        fs::remove_all(Stage());
        m_peer.clearFaults();
        m_peer.setFault(c.path, c.fault);
        ClearEvents();
        MRBHANDLE handle = Open();
        // A short stall timeout, so the Stall case ends quickly.
        mrbSetProperty(handle, "http.stalltimeout", "1");
        uint64_t bytes = 0;
        // Index faults already fail in the prepare, so mrbUpdate is only tried when the prepare
        // succeeded; the error list is checked either way.
        const bool prepared = mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr) == 0;
        if (prepared) {
            ASSERT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_AVAILABLE);
            EXPECT_NE(mrbUpdate(handle, 0, 0), 0);
        }
        EXPECT_EQ(ErrorCodes(), std::vector<uint16_t>{c.code});
        const std::vector<std::string> staged = Staged();
        // No failed case leaves big.bin, a .mrbpart temporary or an install event behind.
        EXPECT_TRUE(std::find(staged.begin(), staged.end(), "big.bin") == staged.end());
        for (const std::string& file : staged)
            EXPECT_EQ(file.find(".mrbpart"), std::string::npos) << file;
        for (const Recorded& event : Events())
            EXPECT_NE(event.code, MRB_EVENT_INSTALL);
    }
}

TEST_F(ThreadedUpdaterPackage, TheRateCapSlowsTheTransferAndProgressNeverFalls)
{
    // 300000 bytes at a 60000-byte-per-second cap needs about 5 seconds; the bounds 3.5 and 9
    // leave slack on both sides.
    writer->AddGeneratedFile("rated.bin", 300000, 3);
    writer->Publish("2", m_key);
    MRBHANDLE handle = Open();
    mrbSetMaxReceiveRate(handle, 60000);
    ASSERT_EQ(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    uint64_t bytes = 0;
    ASSERT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_AVAILABLE);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(mrbUpdate(handle, 0, 0), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 3.5);
    EXPECT_LT(seconds, 9.0);
    // Every progress text is a whole number followed by "%", never falling, ending at "100%", with
    // more than ten steps.
    int last = -1;
    int count = 0;
    for (const Recorded& event : Events()) {
        if (event.code != MRB_EVENT_PROGRESS)
            continue;
        const int percent = std::atoi(event.text.c_str());
        EXPECT_GE(percent, last) << event.text;
        EXPECT_EQ(event.text, std::to_string(percent) + "%");
        last = percent;
        ++count;
    }
    EXPECT_EQ(last, 100);
    EXPECT_GT(count, 10);
}

TEST_F(ThreadedUpdaterPackage, ANonZeroAnswerStopsTheTransferAtOnce)
{
    writer->AddGeneratedFile("slow.bin", 300000, 4);
    writer->Publish("2", m_key);
    MRBHANDLE handle = Open();
    mrbSetMaxReceiveRate(handle, 60000);
    ASSERT_EQ(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    uint64_t bytes = 0;
    ASSERT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_AVAILABLE);
    // 20% of 300000 bytes is 60000, about one second in at the cap.
    stopAtPercent = 20;
    EXPECT_NE(mrbUpdate(handle, 0, 0), 0);
    const auto returned = std::chrono::steady_clock::now();
    ASSERT_EQ(answer, 1);
    // The call must end within one second of the non-zero answer, not finish the file.
    EXPECT_LT(returned - stoppedAt, std::chrono::seconds(1));
    EXPECT_TRUE(Staged().empty());
    // Stopping at the caller's request sends no error event.
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(ThreadedUpdaterPackage, AProxyGetsAbsoluteFormRequests)
{
    writer->AddFile("abc.txt", "abc");
    writer->Publish("2", m_key);
    // The package's host is never resolved here: the proxy (the peer) is asked for it.
    MRBHANDLE handle = Open("http://patch.example.invalid:8080/Game", m_key.PublicHex());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(m_peer.port());
    mrbSetProperty(handle, "http.proxy", proxy.c_str());
    ASSERT_EQ(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    uint64_t bytes = 0;
    ASSERT_EQ(mrbIsUpdateAvailable(handle, &bytes), MRB_UPDATE_AVAILABLE);
    ASSERT_EQ(mrbUpdate(handle, 0, 0), 0);
    std::vector<std::string> lines;
    for (const auto& request : m_peer.requests())
        lines.push_back(request.requestLine);
    // The order is the index, then its signature, then each file.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "GET http://patch.example.invalid:8080/Game/index.txt HTTP/1.1",
                         "GET http://patch.example.invalid:8080/Game/index.sig HTTP/1.1",
                         "GET http://patch.example.invalid:8080/Game/files/abc.txt HTTP/1.1"}));
}

TEST_F(ThreadedUpdaterPackage, NoServerIsANetworkError)
{
    // A port with nothing accepting on it, so the prepare cannot connect.
    const testsupport::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    ClearEvents();
    MRBHANDLE handle = Open("http://127.0.0.1:" + std::to_string(refusing.port()) + "/Game", m_key.PublicHex());
    EXPECT_NE(mrbPrepareEx(handle, MRB_PREPARE_FLAGS, nullptr, nullptr), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<uint16_t>{MRB_ERROR_CONNECT});
    // Only plain http URLs are taken.
    EXPECT_EQ(Open("file:///etc/passwd", m_key.PublicHex()), nullptr);
    EXPECT_EQ(Open("https://127.0.0.1/Game", m_key.PublicHex()), nullptr);
}

}  // namespace
