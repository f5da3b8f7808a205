// Helpers that the tests of several libraries share: a temporary folder, captured debugger
// output, a look at which files the process has mapped, and a registry store and working
// folder of the test program's own.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace bindertest {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Collects debugger output while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::vector<std::string> texts() const;
    std::string joined() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// True while the file (compared by its canonical path) is mapped into this process.
bool isMapped(const std::filesystem::path& file);

// Canonical form of a path, or the path itself when it does not exist.
std::filesystem::path canonicalOf(const std::filesystem::path& file);

// Sets or removes an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_previous;
};

}  // namespace bindertest
