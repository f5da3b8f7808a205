#include "lounge/earlier/SnoopAdapterList.h"
#include "platform/TSnoop.h"

#include <gtest/gtest.h>

namespace lounge::earlier {
namespace {

// The Options window's list counts the adapters as the capture's adapter index does.
TEST(SnoopAdapterList, ListsTheCaptureAdaptersInTheirOrder)
{
    const std::vector<platform::SnoopAdapter> adapters = platform::TSnoop::adapters();
    const std::vector<std::string> names = SnoopAdapterList().adapterNames();
    ASSERT_EQ(names.size(), adapters.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i].substr(0, adapters[i].name.size()), adapters[i].name);
}

}  // namespace
}  // namespace lounge::earlier
