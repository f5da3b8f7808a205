/*
 * Gives one text per adapter from platform::TSnoop::adapters(), in that order, adding the
 * description in parentheses only when it is not empty.
 */
#include "lounge/earlier/SnoopAdapterList.h"

#include "platform/TSnoop.h"

namespace lounge::earlier {

std::vector<std::string> SnoopAdapterList::adapterNames() const
{
    std::vector<std::string> names;
    for (const platform::SnoopAdapter& adapter : platform::TSnoop::adapters())
        names.push_back(adapter.description.empty() ? adapter.name : adapter.name + " (" + adapter.description + ")");
    return names;
}

}  // namespace lounge::earlier
