/*
 * Supplies the push engine test fixture and its helpers. A static registry store points the
 * platform registry at a temporary file before any test runs. PushTest::SetUp then resets the
 * engine, moves the process into a fresh temporary folder, writes the patch server location and
 * installs a factory that yields RecordingInstaller. Each RecordingInstaller call appends to the
 * one shared InstallerRecord, which tests read back and use to choose Install's answer. The log
 * helpers read Push_Log.txt from the test folder, and InOrder checks that expected lines appear in
 * sequence.
 */
#include "PushTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "VRXPush/PatchChannel.h"
#include "VRXPush/PushConfig.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/VRXPushExports.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace pushtest {

namespace {

fs::path makeTempFolder(const char* stem)
{
    // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the created
    // folder's path; on failure the function throws rather than return an unusable path.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Every test of this program uses a registry store in a temporary folder, set before main
// so that nothing reaches the user's own store.
struct RegistryStore {
    fs::path folder = makeTempFolder("push-registry");
    // The overwrite flag 1 replaces any value inherited from the environment.
    RegistryStore() { setenv("PLATFORM_REGISTRY", (folder / "registry.reg").c_str(), 1); }
    ~RegistryStore()
    {
        // The error_code overload keeps a failed removal during static destruction from throwing.
        std::error_code error;
        fs::remove_all(folder, error);
    }
} g_registryStore;

// Upper bound in milliseconds for PushTest::WaitIdle, so a worker that never settles fails the
// wait instead of hanging the test.
constexpr uint32_t kIdleLimitMs = 20000;

}  // namespace

InstallerRecord& InstallerRecord::Instance()
{
    // One function-local record is shared by every RecordingInstaller and by each fixture's
    // installer reference; it outlives single tests, hence Reset in SetUp.
    static InstallerRecord record;
    return record;
}

void InstallerRecord::Reset()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
    m_threads.clear();
    m_incomplete.clear();
    m_manifests.clear();
}

void InstallerRecord::AnswerIncomplete(const std::string& name)
{
    std::lock_guard guard(m_lock);
    // Only the name's presence matters; Complete never reads the stored value.
    m_incomplete[name] = true;
}

bool InstallerRecord::Complete(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    return m_incomplete.count(name) == 0;
}

void InstallerRecord::Add(const std::string& entry)
{
    std::lock_guard guard(m_lock);
    m_entries.push_back(entry);
    // Entry and thread id are pushed under one lock, so Entries()[i] and Threads()[i] describe the
    // same call.
    m_threads.push_back(std::this_thread::get_id());
}

std::vector<std::string> InstallerRecord::Entries() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy, so callers can inspect it while the engine's worker keeps adding.
    return m_entries;
}

void InstallerRecord::SetManifest(const std::string& name, std::vector<std::string> lines)
{
    std::lock_guard guard(m_lock);
    m_manifests[name] = std::move(lines);
}

std::vector<std::string> InstallerRecord::Manifest(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    auto found = m_manifests.find(name);
    // Empty when no SetLocationsFromManifest was recorded for the name since the last Reset.
    return found == m_manifests.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::thread::id> InstallerRecord::Threads() const
{
    std::lock_guard guard(m_lock);
    return m_threads;
}

void RecordingInstaller::PrepareStage(PatchChannel& channel)
{
    InstallerRecord::Instance().Add("PrepareStage " + channel.name);
}

void RecordingInstaller::SetLocationsFromManifest(PatchChannel& channel)
{
    InstallerRecord::Instance().Add("SetLocations " + channel.name);
    InstallerRecord::Instance().SetManifest(channel.name, channel.ReadManifestFromStart());
}

bool RecordingInstaller::Install(PatchChannel& channel)
{
    InstallerRecord::Instance().Add("Install " + channel.name);
    // Answers true unless AnswerIncomplete named this package.
    return InstallerRecord::Instance().Complete(channel.name);
}

void PushTest::SetUp()
{
    // Discards any engine left by a previous case before the folder and registry change under it.
    PushEngine::DestroyInstance();
    m_previousFolder = fs::current_path();
    m_folder = makeTempFolder("push-test");
    // The engine writes Push_Log.txt into the working folder, so each case gets its own log.
    fs::current_path(m_folder);
    platform::Registry& registry = platform::Registry::instance();
    // Removing the whole tree drops values an earlier case wrote before the server location is set
    // again.
    registry.deleteKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook");
    registry.setString(kSystemKey, "PatchServerIP", kHost);
    registry.setString(kSystemKey, "PatchServerPort", kPort);
    fake.Reset();
    installer.Reset();
    // From here on, stage installs go to RecordingInstaller.
    SetStageInstallerFactory([] { return std::make_unique<RecordingInstaller>(); });
}

void PushTest::TearDown()
{
    // The engine goes first, so none of it remains while the factory is cleared and the folder
    // removed.
    PushEngine::DestroyInstance();
    SetStageInstallerFactory(nullptr);
    // The previous working folder is restored before the test folder is deleted.
    fs::current_path(m_previousFolder);
    std::error_code error;
    fs::remove_all(m_folder, error);
}

std::string PushTest::Url(const std::string& name)
{
    return std::string("http://") + kHost + ":" + kPort + "/" + name;
}

std::string PushTest::Dir(const std::string& relative) const
{
    return (m_folder / relative).string();
}

PatchPackage PushTest::Package(const std::string& dir, const std::string& name, uint32_t bandwidth) const
{
    PatchPackage package{};
    // A relative dir such as "out" becomes <test folder>/out; a dir that is empty or starts with
    // '/' or '\\' is kept as given.
    const std::string full = !dir.empty() && dir[0] != '/' && dir[0] != '\\' ? Dir(dir) : dir;
    // At most size-1 bytes are copied into the zero-initialised package, so the last byte stays
    // zero and a truncated path stays terminated.
    std::strncpy(package.dir, full.c_str(), sizeof(package.dir) - 1);
    std::strncpy(package.name, name.c_str(), sizeof(package.name) - 1);
    package.maxBandwidth = bandwidth;
    return package;
}

std::string PushTest::LogText() const
{
    std::ifstream file(m_folder / "Push_Log.txt", std::ios::binary);
    std::ostringstream text;
    // If the log doesn't exist, nothing is copied and the text is empty.
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> PushTest::LogLines() const
{
    std::vector<std::string> lines;
    std::istringstream text(LogText());
    std::string line;
    // getline drops only '\n'; because the file is read in binary, a CRLF line keeps its '\r' at
    // the end.
    while (std::getline(text, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> PushTest::LogFrom(const std::string& from) const
{
    std::vector<std::string> lines = LogLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Matches whole lines exactly; with no match the result is empty.
        if (lines[i] == from)
            return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    }
    return {};
}

bool PushTest::WaitIdle()
{
    PushEngine* engine = PushEngine::Instance();
    // False both when no engine exists and when the wait fails.
    return engine && engine->WaitIdle(kIdleLimitMs);
}

void PushTest::RunUpdates()
{
    // A failing ASSERT here returns only from this helper; the calling test goes on unless it
    // checks HasFatalFailure.
    ASSERT_EQ(VRXPush_StartUpdates(), 1);
    ASSERT_TRUE(WaitIdle());
}

int32_t PushTest::Status() const
{
    PushEngine* engine = PushEngine::Instance();
    // -1 marks that no engine exists.
    return engine ? engine->Status() : -1;
}

::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& needles)
{
    std::size_t at = 0;
    for (const std::string& needle : needles) {
        // The cursor only moves forward and steps past each match, so needles must match at rising
        // positions. In lines {a, b, a}, needles {a, a} match at 0 and 2, while {b, b} fails.
        while (at < lines.size() && lines[at] != needle)
            ++at;
        if (at == lines.size()) {
            std::string all;
            for (const std::string& line : lines)
                all += "  |" + line + "\n";
            return ::testing::AssertionFailure() << "missing (in order): \"" << needle << "\" in\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pushtest
