// The shared library as the lobby client meets it: loaded by kind through the binder,
// every name the binder looks up for the system library binds to a real export.
#include <gtest/gtest.h>

#include <string>

#include "VRXClient2/Binder/DLLBinder.h"
#include "tests/support/BinderTestSupport.h"
#include "platform/Module.h"
#include "platform/Registry.h"

namespace {

TEST(SharedLibraryBinder, EveryNameButTheClosedFlagBindsToAnExport)
{
    ASSERT_TRUE(platform::Registry::instance().setString(kDLLRegistryKey, "VRXDLL", VRXDLL_LIBRARY_PATH));
    ASSERT_EQ(LoadDLLType(DLLTYPE_VRXDLL), 1);
    const auto library = bindertest::canonicalOf(VRXDLL_LIBRARY_PATH);
    for (const BoundFunction& slot : DLLFunctionTable(DLLTYPE_VRXDLL)) {
        SCOPED_TRACE(slot.name);
        // The library has no such operation: the binder's stub stands in.
        if (std::string(slot.name) == "VRXSetChannelClosed") {
            EXPECT_EQ(slot.address, MissingStubFor(slot.shape));
            continue;
        }
        EXPECT_NE(slot.address, MissingStubFor(slot.shape));
        EXPECT_EQ(bindertest::canonicalOf(platform::modulePathOf(reinterpret_cast<const void*>(slot.address))),
                  library);
    }
    // A few calls through the table reach the library's own code.
    const auto* table = VRXDLLFunctionTable;
    EXPECT_EQ(BoundAs<int32_t(const char*)>(table[VRXDLLSlot::VRXDLL_CheckVersionString])("4.1.0.0"), 1);
    EXPECT_EQ(BoundAs<int32_t()>(table[VRXDLLSlot::VRXReadGameMessage])(), -1);
    EXPECT_EQ(BoundAs<int32_t(int32_t)>(table[VRXDLLSlot::VRXGetUserCount])(0), -6);
    EXPECT_EQ(UnloadDLLType(DLLTYPE_VRXDLL), 1);
}

}  // namespace
