// Names of a test's own files and folders in the working folder. CTest runs each test as a
// process of its own, several at once in one folder, and other runs (another build's, a
// stress round's) may share that folder too: a name that carries the process id and the
// running test's name is used by this test alone.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace testsupport {

// "<stem>-<process id>-<test name><extension>"; without the test's name outside a test.
inline std::string ownName(std::string_view stem, std::string_view extension = ".txt")
{
    std::string name(stem);
    name += "-" + std::to_string(::getpid());
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + test->test_suite_name() + "." + test->name();
    return name += extension;
}

}  // namespace testsupport
