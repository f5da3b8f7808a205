// The loadable driver as a host sees it: loaded by name, its operations found by their
// decorated names, nothing else exported.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dx8/Quarve.h"
#include "platform/LibraryLoader.h"
#include "platform/d3d8/Direct3DDevice8.h"

namespace {

// Each name is the export followed by @ and its argument bytes, for example clip@16 for four
// 4-byte arguments. The list is in alphabetical order.
const char* const kDecoratedNames[] = {
    "_QUARVE_about@0",          "_QUARVE_clearwindow@0",     "_QUARVE_clip@16",         "_QUARVE_createwindow@16",
    "_QUARVE_destroywindow@4",  "_QUARVE_drawline@8",        "_QUARVE_drawlinemesh@12", "_QUARVE_drawlinestrip@12",
    "_QUARVE_drawlinestrip@8",  "_QUARVE_drawpoint@4",       "_QUARVE_drawpointmesh@12", "_QUARVE_drawpointstrip@8",
    "_QUARVE_drawquad@16",      "_QUARVE_drawquadmesh@12",   "_QUARVE_drawsprite@8",    "_QUARVE_drawspritemesh@12",
    "_QUARVE_drawtri@12",       "_QUARVE_drawtrifan@12",     "_QUARVE_drawtrifan@8",    "_QUARVE_drawtrimesh@12",
    "_QUARVE_drawtristrip@12",  "_QUARVE_drawtristrip@8",    "_QUARVE_flushwindow@0",   "_QUARVE_getstate@4",
    "_QUARVE_getwindowtexture@4", "_QUARVE_idle@0",          "_QUARVE_init@0",          "_QUARVE_is@0",
    "_QUARVE_lockwindow@0",     "_QUARVE_pageflip@0",        "_QUARVE_readrect@20",     "_QUARVE_readrect@24",
    "_QUARVE_restore@0",        "_QUARVE_selectdisplay@4",   "_QUARVE_setstate@8",      "_QUARVE_settexture@4",
    "_QUARVE_setvideomode@12",  "_QUARVE_sync@4",            "_QUARVE_talloc@20",       "_QUARVE_tfree@4",
    "_QUARVE_treset@0",         "_QUARVE_tupdate@12",        "_QUARVE_tupdaterect@36",  "_QUARVE_unlockwindow@4",
    "_QUARVE_window@4",         "_QUARVE_writerect@20",      "_QUARVE_writerect@24",
};
// The count check fails if a name is added or dropped without changing this count.
static_assert(std::size(kDecoratedNames) == 47);

// Names of the symbols a shared library defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& path) {
    // The whole file is read into memory and parsed as 64-bit ELF. The size check covers only the
    // file header.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // Each SHT_DYNSYM section names its string table through sh_link, and each symbol's st_name is
    // an offset into that table.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        // Entry 0 is the reserved null symbol. Undefined entries (imports) and symbols that are
        // neither global nor weak are skipped.
        for (std::size_t k = 1; k < count; ++k) {
            const int binding = ELF64_ST_BIND(symbols[k].st_info);
            if (symbols[k].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.insert(strings + symbols[k].st_name);
        }
    }
    return names;
}

TEST(DriverModule, ExportsExactlyTheOperations) {
    std::set<std::string> expected;
    for (const char* name : kDecoratedNames) {
        std::string elfName(name);
        // In the library's dynamic table, the @ of a decorated name appears as an underscore, so
        // _QUARVE_clip@16 is looked up as _QUARVE_clip_16.
        std::replace(elfName.begin(), elfName.end(), '@', '_');
        expected.insert(elfName);
    }
    std::set<std::string> defined = definedDynamicSymbols(QUARVD3D_MODULE);
    // This symbol is removed before the sets are compared, so it does not show up as an extra
    // export.
    defined.erase("platform_file_version_text");  // hidden note symbol, never in the table
    EXPECT_EQ(defined, expected);

    // Ordinal order is the alphabetical order of the decorated names.
    EXPECT_TRUE(std::is_sorted(std::begin(kDecoratedNames), std::end(kDecoratedNames),
                               [](const char* a, const char* b) { return std::string(a) < std::string(b); }));
}

TEST(DriverModule, HostFindsTheDecoratedNames) {
    platform::ModuleHandle module = platform::LoadLibrary(QUARVD3D_MODULE);
    ASSERT_NE(module, nullptr);
    // The loader resolves the @ forms, as a host would ask for them.
    for (const char* name : kDecoratedNames) EXPECT_NE(platform::GetProcAddress(module, name), nullptr) << name;

    auto about = reinterpret_cast<DriverInfo* (*)()>(platform::GetProcAddress(module, "_QUARVE_about@0"));
    auto setstate =
        reinterpret_cast<QuarveSetStateResult (*)(int, intptr_t)>(platform::GetProcAddress(module, "_QUARVE_setstate@8"));
    auto is = reinterpret_cast<int (*)()>(platform::GetProcAddress(module, "_QUARVE_is@0"));
    ASSERT_TRUE(about && setstate && is);
    EXPECT_EQ(is(), 100);
    // The module's driver is its own: state set there does not reach the linked core.
    EXPECT_EQ(setstate(31, 150).value, 150);
    EXPECT_EQ(about()->version, 150);
    EXPECT_EQ(QUARVE_about()->version, 114);
    EXPECT_STREQ(about()->name, "DX8 3uarve");
    EXPECT_TRUE(platform::FreeLibrary(module));
}

TEST(DriverModule, UnloadingRestoresTheDisplay) {
    platform::ModuleHandle module = platform::LoadLibrary(QUARVD3D_MODULE);
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<int (*)()>(platform::GetProcAddress(module, "_QUARVE_init@0"));
    auto setvideomode = reinterpret_cast<int (*)(int, int, int)>(platform::GetProcAddress(module, "_QUARVE_setvideomode@12"));
    ASSERT_TRUE(init && setvideomode);
    // The device count is taken before the module does anything. init twice and one mode set add
    // exactly one device, and unloading the module must destroy it with no misuse recorded.
    const int before = d3d8::Direct3DDevice8::liveDevices();
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(init(), 1);  // the exit routine is registered once all the same
    ASSERT_EQ(setvideomode(1, 2, 1), 1);
    EXPECT_EQ(d3d8::Direct3DDevice8::liveDevices(), before + 1);
    EXPECT_TRUE(platform::FreeLibrary(module));
    EXPECT_EQ(d3d8::Direct3DDevice8::liveDevices(), before);
    EXPECT_TRUE(d3d8::recordedMisuses().empty());
}

}  // namespace
