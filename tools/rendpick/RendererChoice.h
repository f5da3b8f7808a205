// The logic of the renderer window Run3Dfrm: the variants listed from the archive, the
// two labels, and what choosing and "Ok" do.
#pragma once

#include "tools/rendpick/Publics.h"

#include <string>
#include <vector>

namespace rendpick {

// The variant names of the archive ("*.dll" entries), in archive order.
std::vector<std::string> LoadDllList(const Rendpick& program);
// The text of lblReg for the variant "CurrentD3DA" names ("default" when none).
std::string ShowCurrentDll(const Rendpick& program);

class RendererChoice {
public:
    RendererChoice();

    // Form load: the list and the current variant.
    void load(const Rendpick& program);
    // A variant was picked in the list.
    void cmbD3da_Click();
    // "Ok" with the selected item's text (empty when none is selected).
    void cmdOK_Click(Rendpick& program, const std::string& selected);

    std::vector<std::string> items;
    std::string lblFirst;
    std::string lblReg;
};

}  // namespace rendpick
