// Shared fixture of the push engine tests: a temporary working folder (where the engine
// writes its log), a temporary registry store holding the patch server location, the
// fake updater reset, and a recording stage installer in place of the real one. Every
// case starts with a fresh engine and ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeUpdater.h"
#include "VRXPush/PatchPackage.h"
#include "VRXPush/StageInstaller.h"

namespace pushtest {

// What the recording installer was asked, in order, and how it answers.
class InstallerRecord {
public:
    static InstallerRecord& Instance();
    void Reset();
    // Install of this package answers incomplete (default: complete).
    void AnswerIncomplete(const std::string& name);
    bool Complete(const std::string& name) const;
    void Add(const std::string& entry);
    std::vector<std::string> Entries() const;
    // Manifest lines seen by the last SetLocationsFromManifest of each package.
    void SetManifest(const std::string& name, std::vector<std::string> lines);
    std::vector<std::string> Manifest(const std::string& name) const;
    std::vector<std::thread::id> Threads() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
    std::vector<std::thread::id> m_threads;
    std::map<std::string, bool> m_incomplete;
    std::map<std::string, std::vector<std::string>> m_manifests;
};

class RecordingInstaller final : public StageInstaller {
public:
    void PrepareStage(PatchChannel& channel) override;
    void SetLocationsFromManifest(PatchChannel& channel) override;
    bool Install(PatchChannel& channel) override;
};

inline constexpr char kHost[] = "127.0.0.1";
inline constexpr char kPort[] = "8080";

class PushTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Folder() const { return m_folder; }
    // The URL the engine builds for a package name.
    static std::string Url(const std::string& name);
    // A package with target folder `dir` (a path under the test folder unless absolute).
    PatchPackage Package(const std::string& dir, const std::string& name, uint32_t bandwidth = 0) const;
    std::string Dir(const std::string& relative) const;
    // Lines of Push_Log.txt (without line breaks).
    std::vector<std::string> LogLines() const;
    std::string LogText() const;
    // The log lines from the first line equal to `from` on.
    std::vector<std::string> LogFrom(const std::string& from) const;
    // Starts a run and waits (bounded) until the worker is idle again.
    void RunUpdates();
    bool WaitIdle();
    int32_t Status() const;

    fakeupdater::FakeUpdater& fake = fakeupdater::FakeUpdater::Instance();
    InstallerRecord& installer = InstallerRecord::Instance();

private:
    std::filesystem::path m_previousFolder;
    std::filesystem::path m_folder;
};

// The n-th occurrence check: `needles` appear in `lines` in this order (not necessarily
// adjacent).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& needles);

}  // namespace pushtest
