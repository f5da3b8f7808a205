// QUARVE_about, QUARVE_is and QUARVE_idle: the driver's description and its identity.
#include <cstring>

#include "dx8/Driver.h"
#include "dx8/Environment.h"

namespace {

// Static storage, so the pointer stored in info.buildText stays valid after QUARVE_about returns.
const char kBuildText[] = "quarvd3d: Direct3D 8 renderer driver, 64-bit Linux build";

// Replaces the field with the environment setting of that name. The field's current value is the
// fallback, so an unset name leaves it unchanged. The result is narrowed to 32 bits.
void overrideInt(int32_t& field, const char* name) {
    field = static_cast<int32_t>(quarve::environmentSetting(name, field));
}

// Only the setting's low bit decides the flag, with the flag's current state as the fallback. For
// example, a setting of 2 clears the bit, 3 sets it, and an unset name keeps it as it was.
void overrideFlag(uint32_t& flags, uint32_t bit, const char* name) {
    const bool on = (quarve::environmentSetting(name, (flags & bit) ? 1 : 0) & 1) != 0;
    flags = on ? (flags | bit) : (flags & ~bit);
}

}  // namespace

// Rewrites the driver's one DriverInfo on every call and returns a pointer into the driver, so all
// callers share the same record. Table pointers and counts come from the mode and format tables
// built earlier. The environment overrides run last, so they win over every computed value.
extern "C" DriverInfo* QUARVE_about() {
    quarve::Driver& d = quarve::driver();
    DriverInfo& info = d.info;
    const quarve::GatheredCapabilities& g = d.gathered;

    info.signature = 0x44334438u;
    info.size = 208;
    info.version = static_cast<int32_t>(d.version);
    uint32_t flags = kInfoLineWidth | kInfoWindowed;
    if (g.squareOnly) flags |= kInfoTextureSquare;
    if (g.widthPowerOf2) flags |= kInfoTextureWidthPowerOf2;
    if (g.heightPowerOf2) flags |= kInfoTextureHeightPowerOf2;
    info.flags = flags;
    info.textureWidthMin = 1;
    info.textureWidthMax = g.textureWidthMax;
    info.textureWidthMultiple = 1;
    info.textureHeightMin = 1;
    info.textureHeightMax = g.textureHeightMax;
    info.textureHeightMultiple = 1;
    info.clipAlign = 0;
    info.formatCount = kTextureFormatCount;
    info.formatTable = d.formatTable;
    info.tableCount = kPublishedTableCount;
    info.table = d.publishedTable;
    info.modeCount = d.modeCount;
    info.modeTable = d.modes;
    info.numStages = g.numStages;
    std::memset(info.name, 0, sizeof info.name);
    // Zeroing the whole field first and copying at most size-1 bytes keeps the name terminated.
    std::strncpy(info.name, "DX8 3uarve", sizeof info.name - 1);
    info.subtype = g.subtype;
    info.textureRamSize = g.textureRamSize;
    info.textureRamType = 0;
    info.buildText = kBuildText;
    info.dxVersion = 8;

    // The signature field is unsigned, so it goes through a signed copy to reuse overrideInt and
    // is then stored back.
    int32_t signature = static_cast<int32_t>(info.signature);
    overrideInt(signature, "signature");
    info.signature = static_cast<uint32_t>(signature);
    overrideInt(info.version, "version");
    overrideFlag(info.flags, kInfoLineWidth, "linewidth");
    overrideFlag(info.flags, kInfoTextureSquare, "texturesquare");
    overrideFlag(info.flags, kInfoTextureWidthPowerOf2, "texturewidthpowerof2");
    overrideFlag(info.flags, kInfoTextureHeightPowerOf2, "textureheightpowerof2");
    overrideFlag(info.flags, kInfoSoftware, "software");
    overrideFlag(info.flags, kInfoWindowed, "windowed");
    overrideFlag(info.flags, kInfoGlobalClut, "globalclut");
    overrideFlag(info.flags, kInfoTrilinear2Pass, "trilinear2pass");
    overrideInt(info.textureWidthMin, "texturewidthmin");
    overrideInt(info.textureWidthMax, "texturewidthmax");
    overrideInt(info.textureWidthMultiple, "texturewidthmultiple");
    overrideInt(info.textureHeightMin, "textureheightmin");
    overrideInt(info.textureHeightMax, "textureheightmax");
    overrideInt(info.textureHeightMultiple, "textureheightmultiple");
    overrideInt(info.clipAlign, "clipalign");
    overrideInt(info.numStages, "numstages");
    overrideInt(info.subtype, "subtype");
    overrideInt(info.textureRamSize, "textureramsize");
    overrideInt(info.textureRamType, "textureramtype");
    overrideInt(info.dxVersion, "dxversion");
    return &info;
}

extern "C" int QUARVE_is() { return 100; }

extern "C" void QUARVE_idle() {}
