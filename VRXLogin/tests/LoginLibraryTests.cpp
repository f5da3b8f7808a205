// The built shared library as its loaders see it: the binder loads it as the login
// client through the registry, binds its exports, and its load and unload write the
// start and end of its log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LoginTestSupport.h"
#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXClient2/Binder/DLLBinder.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDLLKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\DLL";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(LoginLibrary, BinderLoadsItAsTheLoginClient)
{
    // The library writes its log into the current folder: give it one of its own.
    const fs::path folder = logintest::testFolder() / "binder";
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);

    platform::Registry& registry = platform::Registry::instance();
    ASSERT_TRUE(registry.setString(kDLLKey, "LoginClient", VRXLOGIN_LIBRARY_PATH));
    ASSERT_EQ(LoadDLLType(DLLTYPE_LOGINCLIENT), 1);

    // Every name of the login client's table is bound except the one the library does
    // not have.
    int bound = 0;
    for (const BoundFunction& slot : DLLFunctionTable(DLLTYPE_LOGINCLIENT)) {
        const bool missing = std::string(slot.name) == "VRXUpdateGameBlob";
        EXPECT_EQ(slot.address == MissingStubFor(slot.shape), missing) << slot.name;
        bound += slot.address != MissingStubFor(slot.shape);
    }
    EXPECT_EQ(DLLFunctionTable(DLLTYPE_LOGINCLIENT).size(), 42u);
    EXPECT_EQ(bound, 41);
    const auto check = BoundAs<int32_t(const char*)>(
        LoginClientFunctionTable[LoginClientSlot::VRXLOGINCLIENTDLL_CheckVersionString]);
    EXPECT_EQ(check("2.0.0.4"), 1);
    EXPECT_EQ(check("2.1.0.4"), 0);
    const auto logOut = BoundAs<int32_t()>(LoginClientFunctionTable[LoginClientSlot::VRXLogOutUser]);
    EXPECT_EQ(logOut(), VRX_NOT_IMPLEMENTED);

    EXPECT_EQ(UnloadDLLType(DLLTYPE_LOGINCLIENT), 1);
    registry.deleteKey(kDLLKey);
    fs::current_path(previous);

    const std::string log = readFile(folder / "VRXLogin_Log.txt");
    EXPECT_EQ(log.rfind("Start VRXLogin Log\n", 0), 0u) << log;
    EXPECT_NE(log.find(" Version: 2.0.0.4  File:"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 8), "End Log\n") << log;
}

}  // namespace
