// The capture adapters that the capture component can open, for the Options window's
// interface list: in libpcap's order, which is the order the adapter index counts.
#pragma once

#include "lounge/earlier/CaptureAdapterList.h"

namespace lounge::earlier {

class SnoopAdapterList : public CaptureAdapterList {
public:
    // "eth0", or "eth0 (description)" when the adapter has one.
    std::vector<std::string> adapterNames() const override;
};

}  // namespace lounge::earlier
