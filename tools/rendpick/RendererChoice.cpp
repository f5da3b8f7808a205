/*
 * Keeps the renderer window's state apart from its widgets: the variant names and the two label
 * texts. load fills them from the archive and the "CurrentD3DA" value. cmbD3da_Click clears the
 * hint, and cmdOK_Click installs the chosen variant. The window copies the fields back into its
 * widgets after each call.
 */
#include "tools/rendpick/RendererChoice.h"

#include "tools/rendpick/RAR_Modul.h"
#include "tools/rendpick/Registry.h"
#include "tools/rendpick/d3dSpot.h"

namespace rendpick {

std::vector<std::string> LoadDllList(const Rendpick& program)
{
    std::vector<std::string> names;
    const std::string list = ListArchive(program.unrarLibrary, program.archiveForList(), ".dll", "");
    // The list reads like "a.dll|b.dll|". Each name ends at a '|', and an empty list gives no
    // names.
    for (size_t pos = 0; pos < list.size();) {
        const size_t bar = list.find('|', pos);
        if (bar == std::string::npos) break;
        names.push_back(list.substr(pos, bar - pos));
        pos = bar + 1;
    }
    return names;
}

std::string ShowCurrentDll(const Rendpick& program)
{
    std::string current = GetSetting(program.registry, HKEY_LOCAL_MACHINE, kGameKey, "CurrentD3DA");
    // A missing or empty value is shown as "default".
    if (current.empty()) current = "default";
    return UsingText(current);
}

RendererChoice::RendererChoice()
    : lblFirst("\"DirectX 7 - Highpoly Cars Patch.dll\" works best on most PCs."),
      lblReg("Your using the >< as d3da dll.")
{
}

void RendererChoice::load(const Rendpick& program)
{
    items = LoadDllList(program);
    lblReg = ShowCurrentDll(program);
}

void RendererChoice::cmbD3da_Click()
{
    lblFirst.clear();
}

void RendererChoice::cmdOK_Click(Rendpick& program, const std::string& selected)
{
    // With nothing selected only the hint changes; nothing is installed.
    if (selected.empty()) {
        lblFirst = "Choose a D3DA file first.";
        return;
    }
    const InstallResult result = InstallRenderer(program, selected);
    // On failure both labels keep their previous text.
    if (!result.installed) return;
    lblFirst = result.lblFirst;
    lblReg = result.lblReg;
}

}  // namespace rendpick
