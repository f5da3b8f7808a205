// QUARVE_init and QUARVE_selectdisplay: the Direct3D object, the usable adapters and
// the table of display modes the host picks from.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dx8/Adapters.h"
#include "dx8/DeviceWork.h"
#include "dx8/Environment.h"
#include "dx8/VideoMode.h"

namespace quarve {
namespace {

// The pixel kind code and bits per pixel of a display format. The kind values are the ones
// fixedSlot and the duplicate check in buildModeTable compare.
struct Kind {
    int kind, bpp;
};

// Maps only the formats the mode table offers; any other format returns false and the mode is
// skipped. Alpha and X variants of one layout share a kind and depth, so they collapse into one
// table entry.
bool kindOf(d3d8::Format format, Kind& out) {
    using namespace d3d8;
    switch (format) {
    case FmtR8G8B8: out = {5, 24}; return true;
    case FmtA8R8G8B8: case FmtX8R8G8B8: out = {6, 32}; return true;
    case FmtR5G6B5: out = {4, 16}; return true;
    case FmtX1R5G5B5: case FmtA1R5G5B5: out = {3, 16}; return true;
    case FmtA4R4G4B4: case FmtX4R4G4B4: out = {7, 16}; return true;
    default: return false;
    }
}

// Certain resolution and kind pairs own fixed slots between 1 and 7; everything else returns -1
// and goes to the free slots from 8 upward. For example, 800x600 of kind 4 gives slot 2, while
// 800x600 of kind 6 gives -1.
int fixedSlot(int width, int height, int kind) {
    struct Slot {
        int slot, width, height, kind;
    };
    static constexpr Slot kSlots[] = {{1, 640, 480, 4},   {2, 800, 600, 4}, {3, 1024, 768, 4},
                                      {4, 1280, 1024, 4}, {5, 1600, 1200, 4}, {7, 640, 480, 6}};
    for (const Slot& s : kSlots)
        if (s.width == width && s.height == height && s.kind == kind) return s.slot;
    return -1;
}

}  // namespace

// Rebuilds d.modes from scratch for d.selectedOrdinal. Without a Direct3D object the table stays
// all zero with modeCount 8, so slots 0 to 7 are always counted even when they are empty.
void buildModeTable(Driver& d) {
    std::memset(d.modes, 0, sizeof d.modes);
    int next = 8;
    if (d.d3d) {
        const uint32_t count = d.d3d->GetAdapterModeCount(d.selectedOrdinal);
        for (uint32_t i = 0; i < count; ++i) {
            d3d8::DisplayMode mode;
            if (d3d8::failed(d.d3d->EnumAdapterModes(d.selectedOrdinal, i, &mode))) continue;
            Kind kind;
            // Modes narrower than 512 pixels and modes of unmapped formats are dropped.
            if (!kindOf(mode.format, kind) || mode.width < 512) continue;
            const int width = static_cast<int>(mode.width), height = static_cast<int>(mode.height);
            int slot = fixedSlot(width, height, kind.kind);
            if (slot < 0) {
                // Once the free slots run out, further unslotted modes are dropped, but modes with
                // a fixed slot still land.
                if (next >= kModeTableSize) continue;
                bool seen = false;
                // A linear scan of the free slots used so far. A mode with the same width, height,
                // depth and kind is skipped, for example one resolution reported in both an A and
                // an X format.
                for (int k = 8; k < next && !seen; ++k)
                    seen = d.modes[k].width == width && d.modes[k].height == height && d.modes[k].bpp == kind.bpp &&
                           d.modes[k].pixelKind == kind.kind;
                if (seen) continue;
                slot = next++;
            }
            // A fixed slot is simply overwritten, so a repeat of a fixed-slot mode writes the same
            // entry again.
            d.modes[slot] = ModeEntry{width, height, kind.bpp, kind.kind, 1, 3, 2, {0, 0, 0}};
        }
    }
    // next never drops below 8; for example, three extra modes give modeCount 11.
    d.modeCount = next;
}

}  // namespace quarve

// Creates the Direct3D object only once and reuses it on later calls. Returns the number of usable
// adapters, or 0 when the object cannot be created.
extern "C" int QUARVE_init() {
    using namespace quarve;
    Driver& d = driver();
    if (!d.d3d) d.d3d = d3d8::Direct3DCreate8(d3d8::kSdkVersion);
    if (!d.d3d) return 0;

    // Usable adapters keep their Direct3D ordinals beside their names, so a selection
    // made by name index reaches the right adapter even when an earlier one was skipped.
    d.adapterCount = 0;
    const uint32_t ordinals = d.d3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < ordinals && d.adapterCount < Driver::kMaxAdapters; ++ordinal) {
        // An adapter counts as usable when it offers a hardware device in either 16-bit layout.
        // Only the first kMaxAdapters usable adapters are kept.
        const bool usable =
            !d3d8::failed(d.d3d->CheckDeviceType(ordinal, d3d8::DevTypeHal, d3d8::FmtX1R5G5B5, d3d8::FmtX1R5G5B5, 0)) ||
            !d3d8::failed(d.d3d->CheckDeviceType(ordinal, d3d8::DevTypeHal, d3d8::FmtR5G6B5, d3d8::FmtR5G6B5, 0));
        if (!usable) continue;
        d3d8::AdapterIdentifier identifier;
        char* name = d.adapterNames[d.adapterCount];
        std::memset(name, 0, 80);
        // When the identifier lookup fails, the adapter is still kept, with an empty name.
        if (!d3d8::failed(d.d3d->GetAdapterIdentifier(ordinal, d3d8::EnumNoWhql, &identifier)))
            std::snprintf(name, 80, "%.79s", identifier.description);
        d.adapterOrdinals[d.adapterCount] = ordinal;
        ++d.adapterCount;
    }
    // A selection left over from an earlier call that no longer fits falls back to the first
    // adapter. With no adapters the ordinal is 0.
    if (d.selectedIndex >= d.adapterCount) d.selectedIndex = 0;
    d.selectedOrdinal = d.adapterCount > 0 ? d.adapterOrdinals[d.selectedIndex] : 0;

    buildModeTable(d);
    d.cache.clear();
    setDefaultFogTable(d);
    // The two handlers are registered only when the host supplied a registration function.
    if (d.host.registerMessageHandler) {
        d.host.registerMessageHandler(kModeSetMessage, modeSetHandler);
        d.host.registerMessageHandler(kRestoreMessage, restoreHandler);
    }
    registerExitRoutine();
    d.initialised = true;
    return d.adapterCount;
}

// Takes effect only on the first call; later calls return 1 without changing anything. An index
// outside the adapter list selects adapter 0.
extern "C" int QUARVE_selectdisplay(int index) {
    using namespace quarve;
    Driver& d = driver();
    if (d.displaySelected) return 1;
    d.displaySelected = true;
    // The QUARVE_DISPLAY environment value replaces the index only when a host window exists or
    // can be obtained from the host.
    if (d.hostWindow || d.host.getHostWindow) {
        if (const char* display = environmentValue("QUARVE_DISPLAY")) index = std::atoi(display);
    }
    d.selectedIndex = (index >= 0 && index < d.adapterCount) ? index : 0;
    const uint32_t ordinal = d.adapterCount > 0 ? d.adapterOrdinals[d.selectedIndex] : 0;
    std::memset(d.info.adapterName, 0, sizeof d.info.adapterName);
    if (d.adapterCount > 0) std::memcpy(d.info.adapterName, d.adapterNames[d.selectedIndex], 80);
    // The modes offered are those of the adapter actually selected.
    if (ordinal != d.selectedOrdinal) {
        // The table is rebuilt only when the ordinal changed, because QUARVE_init already built it
        // for the previous ordinal.
        d.selectedOrdinal = ordinal;
        buildModeTable(d);
    }
    return 1;
}
