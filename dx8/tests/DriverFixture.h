// Shared set-up of the driver tests: a driver fresh from loading for every case, a
// scoped environment, and a host callback record that records messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dx8/Driver.h"

namespace quarve_test {

// Sets (or removes) an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Messages that reached the host's message callback.
inline std::vector<std::string>& recordedMessages() {
    static std::vector<std::string> messages;
    return messages;
}
inline int recordMessage(int, const char* text) {
    recordedMessages().push_back(text);
    return 1;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        quarve::resetDriver();
        d3d8::setMachineProfile(d3d8::defaultMachineProfile());
        d3d8::clearMisuses();
        recordedMessages().clear();
    }
    void TearDown() override {
        quarve::resetDriver();
        d3d8::setMachineProfile(d3d8::defaultMachineProfile());
        EXPECT_EQ(d3d8::Direct3DDevice8::liveDevices(), 0);
        for (const auto& m : d3d8::recordedMisuses())
            ADD_FAILURE() << "misuse: " << d3d8::misuseName(m.kind) << " (" << m.detail << ")";
        d3d8::clearMisuses();
    }
};

}  // namespace quarve_test
