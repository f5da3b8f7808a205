// The working folder of a test program: a temporary folder of its own, entered when made
// and removed with its content when done. The libraries write their logs under fixed
// names into the current folder, and CTest runs each test as a process of its own,
// several at once in one folder: a program that makes one of these, as a global, keeps
// its files to itself.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testsupport {

// Makes a fresh folder "<stem>-XXXXXX" under the system's temporary folder.
inline std::filesystem::path makeTemporaryFolder(std::string_view stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

class WorkingFolder {
public:
    // "<stem>-XXXXXX" under the system's temporary folder.
    explicit WorkingFolder(std::string_view stem) : m_path(makeTemporaryFolder(stem))
    {
        std::filesystem::current_path(m_path);
    }
    ~WorkingFolder()
    {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(m_path, error);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
