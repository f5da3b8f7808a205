// rendpick's main module: start-up, the three modes with the game-key values each
// writes, and the install of a renderer variant from the archive.
#pragma once

#include "tools/rendpick/Publics.h"

#include <array>
#include <string>
#include <vector>

namespace rendpick {

enum class Mode { Software, Direct3D, Glide };

// One row of the values a mode writes: its name, whether it is a number, and its text
// in the software, Direct3D and Glide columns.
struct ModeValue {
    const char* name;
    bool number;
    std::array<const char*, 3> column;
};

// The rows in the order they are written.
const std::vector<ModeValue>& ModeValues();

// Start-up: reads "InstallPath"; true when the archive is in place and choose3dmode
// should open. Otherwise the fitting error box has been shown and the program ends.
bool Main(Rendpick& program);

// Each writes its column in row order. On the first value the store refuses, an error
// box names it and the mode stops there: no success box, no further window. True when
// every value was written.
bool SetSoftwareMode(Rendpick& program);
bool SetDirect3DMode(Rendpick& program);
bool SetGlideMode(Rendpick& program);

// The configurator of the Glide wrapper ("Install_Dir" + "configurator.exe"); empty
// when the wrapper names no folder.
std::string GlideConfigurator(const Rendpick& program);

// What an install did, for the window's labels.
struct InstallResult {
    bool installed = false;  // "d3da.dll" replaced and "CurrentD3DA" written
    std::string lblFirst;    // the new texts when installed
    std::string lblReg;
};

// Extracts the variant to a temporary file in the game folder and renames it onto
// "d3da.dll" in one step; then writes "CurrentD3DA". Nothing else in the folder is
// touched, and a failed extraction leaves "d3da.dll" and "CurrentD3DA" as they were.
InstallResult InstallRenderer(Rendpick& program, const std::string& name);

// "Your using the " + name + " as d3da dll."
std::string UsingText(const std::string& name);

}  // namespace rendpick
