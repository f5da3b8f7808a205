// The capture adapters the race host can listen on, as the Options window lists them.
// The capture component fills the list; until there is one, NoCaptureAdapters lists none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lounge::earlier {

class CaptureAdapterList {
public:
    virtual ~CaptureAdapterList() = default;
    // The adapters' descriptions, in the order their indexes count.
    virtual std::vector<std::string> adapterNames() const = 0;
};

class NoCaptureAdapters : public CaptureAdapterList {
public:
    std::vector<std::string> adapterNames() const override { return {}; }
};

// The adapter index of settings line 5: a whole decimal number, else nothing (the
// Options window then selects no adapter).
std::optional<int> adapterIndex(std::string_view line);

}  // namespace lounge::earlier
