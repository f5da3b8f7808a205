/*
 * Decides which renderer modes the mode window offers and runs the one picked. FillModes always
 * lists software and Direct3D, adds Glide when glide2x.dll is in the Windows folder, and
 * preselects the item of the game key's "Quarve Driver" value. RunChosenMode maps an item index
 * back to a mode setter, so the item order here must match its cases.
 */
#include "tools/rendpick/ModeChoice.h"

#include "platform/WindowsFolder.h"
#include "tools/rendpick/Registry.h"
#include "tools/rendpick/d3dSpot.h"

#include <algorithm>

namespace rendpick {

ModeList FillModes(const Rendpick& program)
{
    ModeList list;
    list.items = {"Software Renderer", "Direct 3D"};
    const std::string windows = platform::windowsFolder(program.registry);
    if (!windows.empty() && FileExists(windows + "glide2x.dll")) list.items.push_back("Glide (Voodoo Cards)");
    std::string driver = GetSetting(program.registry, HKEY_LOCAL_MACHINE, kGameKey, "Quarve Driver");
    // Only ASCII A–Z is lowered, enough for "SoftTri" or "D3D" to match.
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (driver == "softtri")
        list.selected = 0;
    else if (driver == "d3d")
        list.selected = 1;
    else if (driver == "voodoo2" && list.items.size() > 2)
        list.selected = 2;
    return list;
}

void RunChosenMode(Rendpick& program, int selected)
{
    switch (selected) {
        case 0: SetSoftwareMode(program); break;
        case 1: SetDirect3DMode(program); break;
        case 2: SetGlideMode(program); break;
        // -1 (nothing chosen) and any other index write nothing.
        default: break;
    }
}

}  // namespace rendpick
