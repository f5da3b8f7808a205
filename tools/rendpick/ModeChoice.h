// The logic of the mode window choose3dmode: which modes it offers, which one it
// preselects from the game key, and what "OK" runs.
#pragma once

#include "tools/rendpick/Publics.h"

#include <string>
#include <vector>

namespace rendpick {

struct ModeList {
    std::vector<std::string> items;
    int selected = -1;  // none
};

// FillModes: software and Direct3D always, Glide when "glide2x.dll" is in the Windows
// folder; the item of the game's current driver selected (compared ignoring case).
ModeList FillModes(const Rendpick& program);

// "OK" with the given item selected (-1: none, which writes nothing).
void RunChosenMode(Rendpick& program, int selected);

}  // namespace rendpick
