#include "tests/support/BinderTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/Debug.h"
#include "tests/support/WorkingFolder.h"

namespace bindertest {
namespace fs = std::filesystem;

namespace {

// The registry store of every test in this program, and the logs the libraries write
// into the working folder, live in a temporary folder of the program's own, set before
// main so that nothing can reach the user's own store first.
struct RegistryStore {
    testsupport::WorkingFolder folder{"binder-test"};
    RegistryStore() { setenv("PLATFORM_REGISTRY", (folder.path() / "registry.reg").c_str(), 1); }
} g_registryStore;

}  // namespace

TempFolder::TempFolder() : m_path(testsupport::makeTemporaryFolder("binder-test")) {}

TempFolder::~TempFolder() {
    std::error_code error;
    fs::remove_all(m_path, error);
}

DebugCapture::DebugCapture() {
    platform::setDebugOutputHook([this](std::string_view text) {
        std::lock_guard guard(m_lock);
        m_texts.emplace_back(text);
    });
}

DebugCapture::~DebugCapture() { platform::setDebugOutputHook(nullptr); }

std::vector<std::string> DebugCapture::texts() const {
    std::lock_guard guard(m_lock);
    return m_texts;
}

std::string DebugCapture::joined() const {
    std::string all;
    for (const std::string& text : texts()) all += text;
    return all;
}

void DebugCapture::clear() {
    std::lock_guard guard(m_lock);
    m_texts.clear();
}

fs::path canonicalOf(const fs::path& file) {
    std::error_code error;
    fs::path canonical = fs::canonical(file, error);
    return error ? file : canonical;
}

bool isMapped(const fs::path& file) {
    const std::string wanted = canonicalOf(file).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() >= wanted.size() &&
            line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    }
    return false;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    if (const char* previous = std::getenv(name)) {
        m_had = true;
        m_previous = previous;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_had)
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

}  // namespace bindertest
