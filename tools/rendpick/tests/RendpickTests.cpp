// rendpick's modules without windows: registry values, start-up, the modes, the archive
// listing and the renderer install, against a temporary install and registry store.
#include "tools/rendpick/ModeChoice.h"
#include "tools/rendpick/RAR_Modul.h"
#include "tools/rendpick/RendererChoice.h"
#include "tools/rendpick/d3dSpot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tools/rendpick/tests/RendpickFixture.h"

namespace {

using namespace rendpick;
using namespace rendpick::testing;
using Box = platform::RecordingMessageBoxes::Box;

// Each test gets a fresh Install: a temporary drive C, a store file of its own and recorded boxes,
// all removed when the fixture is destroyed.
class RendpickTest : public ::testing::Test {
protected:
    Install install;
};

// Runs the three modes in turn against one store. All of them write the same eight names, so each
// mode overwrites what the previous one left, and the count of eight proves that no extra value
// appears.
TEST_F(RendpickTest, EachModeWritesItsColumnWithItsTypes)
{
    // One mode's function with the texts and numbers it must leave under the game key.
    struct Case {
        const char* what;
        bool (*set)(Rendpick&);
        std::vector<std::pair<const char*, const char*>> strings;
        std::vector<std::pair<const char*, uint32_t>> numbers;
    };
    const std::vector<Case> cases{
        {"software", SetSoftwareMode,
         {{"3D Device Description", "Software Renderer"}, {"3D Card", "Software Renderer"}, {"Quarve Driver", "softtri"},
          {"Group", "Software"}, {"Quarve Resolution", "640x480"}},
         {{"D3D Device", 0}, {"Triple Buffer", 0}, {"Hardware Acceleration", 0}}},
        {"Direct3D", SetDirect3DMode,
         {{"3D Device Description", "Unknown D3D"}, {"3D Card", "Unknown D3D"}, {"Quarve Driver", "d3d"},
          {"Group", "D3D"}, {"Quarve Resolution", "640x480"}},
         {{"D3D Device", 1}, {"Triple Buffer", 0}, {"Hardware Acceleration", 1}}},
        {"Glide", SetGlideMode,
         {{"3D Device Description", "3Dfx Voodoo2"}, {"3D Card", "3Dfx Voodoo2"}, {"Quarve Driver", "voodoo2"},
          {"Group", "3Dfx"}, {"Quarve Resolution", "800x600"}},
         {{"D3D Device", 0}, {"Triple Buffer", 0}, {"Hardware Acceleration", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every mode must succeed against a writable store; the boxes and the renderer window it
        // opens are checked after the loop.
        EXPECT_TRUE(c.set(*install.program));
        for (const auto& [name, text] : c.strings) {
            const auto value = install.store->value(install.gameKey(), name);
            ASSERT_TRUE(value) << name;
            EXPECT_EQ(value->type, platform::RegistryType::String) << name;
            // The data must equal the text exactly, so the string is stored without a trailing
            // zero byte.
            EXPECT_EQ(value->data, text) << name;  // no terminating zero
        }
        for (const auto& [name, number] : c.numbers) {
            EXPECT_EQ(install.store->getDword(install.gameKey(), name), number) << name;
        }
        // The key holds exactly the eight row names, whatever the previous mode wrote.
        EXPECT_EQ(install.store->valueNames(install.gameKey()).size(), 8u);
    }
    // The rows in the order they are written.
    std::vector<std::string> order;
    for (const ModeValue& row : ModeValues()) order.push_back(row.name);
    EXPECT_EQ(order, (std::vector<std::string>{"3D Device Description", "3D Card", "Quarve Driver", "Group",
                                               "Quarve Resolution", "D3D Device", "Triple Buffer",
                                               "Hardware Acceleration"}));
    // What each mode says when it is done.
    ASSERT_EQ(install.boxes.boxes.size(), 2u);
    // Two boxes for three modes: software and Glide report success, while Direct3D shows no box
    // and opens the renderer window once instead. Glide has no wrapper folder in this store, so no
    // question is asked.
    EXPECT_EQ(install.boxes.boxes[0].text, "Software rendering enabled.");
    EXPECT_EQ(install.boxes.boxes[0].title, "rendpick");
    EXPECT_EQ(install.boxes.boxes[1].text, "Glide enabled.");
    EXPECT_EQ(install.run3DfrmShown, 1);
}

// The expected texts give the reading rules. A DWORD reads as its low 16 bits, signed: 0x18000
// keeps 0x8000, which is -32768, and 0x1234FFFF keeps 0xFFFF, which is -1. Two binary bytes 02 01
// read little-endian as 0x0102, which is 258. Longer binary data reads empty, and a string stops
// at its first zero byte.
TEST_F(RendpickTest, GetSettingReadsStringsAndNumbersAndNothingElse)
{
    const std::string key = install.gameKey();
    platform::Registry& store = *install.store;
    store.setString(key, "Text", "d3d");
    // The explicit length keeps the embedded zero in the five stored bytes; the read is expected
    // to stop before it.
    store.setString(key, "Zero", std::string("ab\0cd", 5));
    store.setString(key, "Empty", "");
    store.setDword(key, "Big", 0x18000);
    store.setDword(key, "Small", 5);
    store.setDword(key, "Low", 0x1234FFFF);
    store.setBinary(key, "Bytes", std::string("\x02\x01", 2));
    store.setBinary(key, "Long", "12345");
    // Two values with raw type numbers: the case list expects the text back for type 2 and nothing
    // for type 0.
    store.setValue(key, "Expand", {static_cast<platform::RegistryType>(2), "%WINDIR%"});
    store.setValue(key, "None", {static_cast<platform::RegistryType>(0), "x"});
    struct Case {
        const char* key;
        const char* name;
        const char* text;
    };
    // A key that does not exist reads as empty, the same as a missing value under an existing key.
    const std::vector<Case> cases{
        {"Software\\Orrenbrook\\Missing", "Text", ""},
        {kGameKey, "Missing", ""},
        {kGameKey, "Text", "d3d"},
        {kGameKey, "Zero", "ab"},
        {kGameKey, "Empty", ""},
        {kGameKey, "Big", "-32768"},
        {kGameKey, "Small", "5"},
        {kGameKey, "Low", "-1"},
        {kGameKey, "Bytes", "258"},
        {kGameKey, "Long", ""},
        {kGameKey, "Expand", "%WINDIR%"},
        {kGameKey, "None", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetSetting(store, HKEY_LOCAL_MACHINE, c.key, c.name), c.text);
    }
    // Text that is not a number is refused; "-2" is stored as its 32-bit two's complement,
    // 0xFFFFFFFE.
    EXPECT_FALSE(SaveDword(store, HKEY_LOCAL_MACHINE, kGameKey, "Word", "one"));
    EXPECT_TRUE(SaveDword(store, HKEY_LOCAL_MACHINE, kGameKey, "Word", "-2"));
    EXPECT_EQ(store.getDword(key, "Word"), 0xFFFFFFFEu);
}

TEST_F(RendpickTest, PathHelpers)
{
    // A backslash is appended only when the path does not already end in one.
    EXPECT_EQ(AddBackslash("C:\\Games"), "C:\\Games\\");
    EXPECT_EQ(AddBackslash("C:\\Games\\"), "C:\\Games\\");
    EXPECT_EQ(StripPath("a\\b\\c.dll"), "c.dll");
    EXPECT_EQ(StripPath("a/b/c.dll"), "c.dll");
    // Everything after an embedded zero is ignored, so the 8-byte string gives "c.dll".
    EXPECT_EQ(StripPath(std::string("c.dll\0\0\x1e", 8)), "c.dll");
    EXPECT_EQ(StripPath("plain.dll"), "plain.dll");
    // A trailing separator leaves an empty base name.
    EXPECT_EQ(StripPath("folder\\"), "");
    struct Case {
        const char* stored;
        const char* base;  // null: refused
    };
    // Relative paths with either separator give their last part. Refused are absolute and
    // drive-relative paths, any "." or ".." component, empty or folder-only names, and names
    // containing "|", ":" or a tab. Dots inside a name, as in "x..y.dll", are allowed.
    const std::vector<Case> cases{
        {"x.dll", "x.dll"},
        {"Variants\\Deep\\x.dll", "x.dll"},
        {"unix/dir/x.dll", "x.dll"},
        {"..\\..\\x.dll", nullptr},
        {"a\\..\\x.dll", nullptr},
        {"../x.dll", nullptr},
        {"c:x.dll", nullptr},
        {"C:\\x.dll", nullptr},
        {"\\x.dll", nullptr},
        {"/x.dll", nullptr},
        {"sub\\..", nullptr},
        {"sub\\.", nullptr},
        {"..", nullptr},
        {"folder\\", nullptr},
        {"", nullptr},
        {"a|b.dll", nullptr},
        {"a:b.dll", nullptr},
        {"tab\tname.dll", nullptr},
        {"x..y.dll", "x..y.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto base = SafeBaseName(c.stored);
        if (c.base)
            EXPECT_EQ(base, std::optional<std::string>(c.base));
        else
            EXPECT_FALSE(base.has_value());
    }
}

// Start-up checks the game's "InstallPath" first and the archive second; each failure shows
// exactly one error box, and Main returns false.
TEST_F(RendpickTest, StartUpNeedsTheGameAndTheArchive)
{
    // No game: one box, and the program ends.
    EXPECT_FALSE(Main(*install.program));
    ASSERT_EQ(install.boxes.boxes.size(), 1u);
    EXPECT_EQ(install.boxes.boxes[0].title, "Run rendpick Error");
    EXPECT_EQ(install.boxes.boxes[0].text, "VTR TZ not found !");
    EXPECT_EQ(install.boxes.boxes[0].icon, platform::BoxIcon::Error);
    // The game without its archive.
    install.boxes.clear();
    // "InstallPath" is now set but the archive is missing, so the second check fails with the file
    // error title.
    install.store->setString(install.gameKey(), "InstallPath", Install::kInstallPath);
    EXPECT_FALSE(Main(*install.program));
    ASSERT_EQ(install.boxes.boxes.size(), 1u);
    EXPECT_EQ(install.boxes.boxes[0].title, "Runrendpick File Error");
    EXPECT_EQ(install.boxes.boxes[0].icon, platform::BoxIcon::Error);
    // The box names the file where this system looked for it, in "/" throughout, however
    // "InstallPath" is spelled: a Windows path on a mapped drive, in other case, or a
    // Linux path (with or without its own trailing "/").
    const std::string archive = (install.game / "rendpick" / "d3da.rar").string();
    // These four spellings must all resolve to install.game: the stored Windows path, its
    // lower-case form with a trailing backslash, and the Linux path with and without a trailing
    // slash.
    for (const std::string& installPath :
         {std::string(Install::kInstallPath), std::string("c:\\games\\ostreline\\"), install.game.string(),
          install.game.string() + "/"}) {
        SCOPED_TRACE(installPath);
        install.boxes.clear();
        install.store->setString(install.gameKey(), "InstallPath", installPath);
        EXPECT_FALSE(Main(*install.program));
        ASSERT_EQ(install.boxes.boxes.size(), 1u);
        // The two spaces before "not found" are part of the expected text.
        EXPECT_EQ(install.boxes.boxes[0].text, "File \"" + archive + "\"  not found.");
    }
    install.store->setString(install.gameKey(), "InstallPath", Install::kInstallPath);
    // The archive in other case on disk is found.
    install.boxes.clear();
    // The file is written directly as "D3DA.RAR", not through writeArchive, so the archive lookup
    // must ignore case on disk.
    writeFile(install.game / "rendpick" / "D3DA.RAR", standardArchive().bytes());
    EXPECT_TRUE(Main(*install.program));
    EXPECT_TRUE(install.boxes.boxes.empty());
    // A successful start keeps "InstallPath" exactly as stored, not as resolved on disk.
    EXPECT_EQ(install.program->InstallPath, Install::kInstallPath);
}

// The Glide item appears only when the Windows folder holds the library. The driver value selects
// a mode ignoring case ("D3D" gives 1, "VooDoo2" gives 2). "voodoo2" without the library, an
// unknown driver or no value at all gives -1.
TEST_F(RendpickTest, FillModesOffersGlideOnlyWithItsLibraryAndSelectsTheCurrentDriver)
{
    struct Case {
        const char* driver;  // null: no value
        bool glide;
        int selected;
    };
    const std::vector<Case> cases{
        {nullptr, false, -1}, {"softtri", false, 0}, {"D3D", false, 1},     {"d3d", true, 1},
        {"voodoo2", false, -1}, {"VooDoo2", true, 2}, {"glide", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "none");
        // Each case starts with no driver value and no library, so nothing carries over from the
        // previous case.
        install.store->deleteValue(install.gameKey(), "Quarve Driver");
        if (c.driver) install.store->setString(install.gameKey(), "Quarve Driver", c.driver);
        // The library is written in upper case here, while the demo writes it in lower case; both
        // are expected to be found.
        fs::remove(install.windows / "GLIDE2X.DLL");
        if (c.glide) writeFile(install.windows / "GLIDE2X.DLL", "glide");
        const ModeList modes = FillModes(*install.program);
        std::vector<std::string> items{"Software Renderer", "Direct 3D"};
        if (c.glide) items.push_back("Glide (Voodoo Cards)");
        EXPECT_EQ(modes.items, items);
        EXPECT_EQ(modes.selected, c.selected);
    }
    // "OK" with nothing selected writes nothing and says nothing.
    install.store->setString(install.gameKey(), "Quarve Driver", "voodoo2");
    fs::remove(install.windows / "GLIDE2X.DLL");
    // The selection here is -1, and running mode -1 must leave the store, the boxes and the
    // renderer window untouched.
    RunChosenMode(*install.program, FillModes(*install.program).selected);
    EXPECT_EQ(install.store->valueNames(install.gameKey()), std::vector<std::string>{"Quarve Driver"});
    EXPECT_TRUE(install.boxes.boxes.empty());
    EXPECT_EQ(install.run3DfrmShown, 0);
}

// Listing depends on the archive, the UnRAR library and valid archive data; each missing piece
// yields an empty list rather than an error.
TEST_F(RendpickTest, ListsOnlySafeDllEntriesByBaseName)
{
    install.registerGame();
    // No archive yet, then no library: empty lists, no crash.
    EXPECT_TRUE(LoadDllList(*install.program).empty());
    ASSERT_TRUE(install.writeArchive(standardArchive()));
    // A library path that does not exist is treated like a missing archive.
    install.program->unrarLibrary = (install.root / "missing" / "UnRAR.dll").string();
    EXPECT_TRUE(LoadDllList(*install.program).empty());
    install.program->unrarLibrary = UNRAR_LIBRARY_PATH;
    // Folder and link entries pass the name rules and are listed; they never install.
    EXPECT_EQ(LoadDllList(*install.program),
              (std::vector<std::string>{"DirectX 7 - Highpoly Cars Patch.dll", "Voodoo.dll", "D3DA.dll", "folder.dll",
                                        "link.dll"}));
    // With empty filters, ListArchive returns every safe entry's base name, each followed by "|".
    // LoadDllList keeps only names ending in lower-case ".dll", so "readme.txt" and "LOUD.DLL"
    // appear here but not in the list above. The refused paths appear in neither.
    EXPECT_EQ(ListArchive(UNRAR_LIBRARY_PATH, install.program->archiveForList(), "", ""),
              "DirectX 7 - Highpoly Cars Patch.dll|Voodoo.dll|D3DA.dll|readme.txt|folder.dll|link.dll|LOUD.DLL|");
    // Not an archive at all.
    writeFile(install.game / "rendpick" / "d3da.rar", "not an archive");
    // Bytes that are not an archive list as empty.
    EXPECT_TRUE(LoadDllList(*install.program).empty());
}

TEST_F(RendpickTest, ShowCurrentDllSaysDefaultWithoutAValue)
{
    // Without a "CurrentD3DA" value the text says "default".
    EXPECT_EQ(ShowCurrentDll(*install.program), "Your using the default as d3da dll.");
    install.store->setString(install.gameKey(), "CurrentD3DA", "Voodoo.dll");
    EXPECT_EQ(ShowCurrentDll(*install.program), "Your using the Voodoo.dll as d3da dll.");
}

// The cases build on each other, and each checks "d3da.dll", "CurrentD3DA", the folder listings
// and the boxes afterwards.
TEST_F(RendpickTest, InstallRendererReplacesOnlyTheRenderer)
{
    install.registerGame();
    ASSERT_TRUE(install.writeArchive(standardArchive()));
    // The renderer is then made read-only, yet the first case still expects it replaced, since the
    // install renames onto it.
    writeFile(install.game / "d3da.dll", "original renderer");
    // A game file named like a variant must be left untouched by that variant's install.
    writeFile(install.game / "Voodoo.dll", "a game file of that name");
    ::chmod((install.game / "d3da.dll").c_str(), 0444);
    struct Case {
        const char* variant;
        bool installed;
        const char* renderer;  // "d3da.dll" afterwards
    };
    // Names match case-sensitively, so the lower-case highpoly name fails and leaves the previous
    // install in place. "escape.dll" and "drive.dll" come from refused entries, and the folder and
    // link entries never install. "readme.txt" installs because no ".dll" check is applied here.
    const std::vector<Case> cases{
        {"DirectX 7 - Highpoly Cars Patch.dll", true, "highpoly renderer"},
        {"directx 7 - highpoly cars patch.dll", false, "highpoly renderer"},
        {"Voodoo.dll", true, "voodoo renderer"},
        {"D3DA.dll", true, "renamed renderer"},
        {"escape.dll", false, "renamed renderer"},
        {"drive.dll", false, "renamed renderer"},
        {"folder.dll", false, "renamed renderer"},
        {"link.dll", false, "renamed renderer"},
        {"readme.txt", true, "notes"},
    };
    // Tracks the expected "CurrentD3DA", which changes only on a successful install.
    std::string current = install.currentD3da();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const InstallResult result = InstallRenderer(*install.program, c.variant);
        EXPECT_EQ(result.installed, c.installed);
        if (c.installed) {
            current = c.variant;
            EXPECT_EQ(result.lblFirst, "New D3DA file copied.");
            EXPECT_EQ(result.lblReg, std::string("Your using the ") + c.variant + " as d3da dll.");
        }
        EXPECT_EQ(readFile(install.game / "d3da.dll"), c.renderer);
        EXPECT_EQ(install.currentD3da(), current);
        // Nothing else in the game folder changes; nothing lands outside it.
        EXPECT_EQ(listing(install.game), (std::vector<std::string>{"Voodoo.dll", "d3da.dll", "rendpick"}));
        EXPECT_EQ(readFile(install.game / "Voodoo.dll"), "a game file of that name");
        EXPECT_EQ(listing(install.game / "rendpick"), std::vector<std::string>{"d3da.rar"});
        // Nothing is created elsewhere on drive C.
        EXPECT_EQ(listing(install.driveC), (std::vector<std::string>{"Games", "WINDOWS"}));
        EXPECT_TRUE(install.boxes.boxes.empty());
    }
}

TEST_F(RendpickTest, AFailedExtractionKeepsTheRendererAndItsName)
{
    install.registerGame();
    peers::RarWriter rar;
    rar.file("good.dll", "good").file("cut.dll", std::string(400, 'c'));
    const std::string whole = rar.bytes();
    // The archive is saved short of its end, so "cut.dll", the last entry, cannot be extracted
    // whole while both names still list.
    ASSERT_TRUE(peers::RarWriter::write(install.game / "rendpick" / "d3da.rar", whole.substr(0, whole.size() - 7 - 50)));
    writeFile(install.game / "d3da.dll", "original renderer");
    install.store->setString(install.gameKey(), "CurrentD3DA", "original.dll");
    RendererChoice window;
    window.load(*install.program);
    EXPECT_EQ(window.items, (std::vector<std::string>{"good.dll", "cut.dll"}));
    window.cmbD3da_Click();
    window.cmdOK_Click(*install.program, "cut.dll");
    // A failed install leaves lblFirst empty, and lblReg names the value that is still stored.
    EXPECT_EQ(window.lblFirst, "");
    EXPECT_EQ(window.lblReg, "Your using the original.dll as d3da dll.");
    EXPECT_EQ(readFile(install.game / "d3da.dll"), "original renderer");
    EXPECT_EQ(install.currentD3da(), "original.dll");
    // The listing proves that the temporary file of the failed extraction is gone.
    EXPECT_EQ(listing(install.game), (std::vector<std::string>{"d3da.dll", "rendpick"}));
    // "Ok" with nothing selected.
    window.cmdOK_Click(*install.program, "");
    // An empty choice only sets the prompt text; no install is attempted.
    EXPECT_EQ(window.lblFirst, "Choose a D3DA file first.");
    // The whole entry still installs.
    window.cmdOK_Click(*install.program, "good.dll");
    EXPECT_EQ(window.lblFirst, "New D3DA file copied.");
    // A failed extraction of one entry does not prevent a later install from the same archive.
    EXPECT_EQ(readFile(install.game / "d3da.dll"), "good");
}

TEST_F(RendpickTest, AStoreThatCannotBeSavedStopsEveryModeWithAnErrorBox)
{
    ASSERT_TRUE(install.writeArchive(standardArchive()));
    writeFile(install.game / "d3da.dll", "original renderer");
    // From here on every save to the store fails.
    install.breakStore();
    EXPECT_FALSE(SetSoftwareMode(*install.program));
    EXPECT_FALSE(SetDirect3DMode(*install.program));
    EXPECT_FALSE(SetGlideMode(*install.program));
    EXPECT_EQ(install.run3DfrmShown, 0);
    ASSERT_EQ(install.boxes.boxes.size(), 3u);
    for (const Box& box : install.boxes.boxes) {
        EXPECT_EQ(box.title, "rendpick");
        EXPECT_EQ(box.icon, platform::BoxIcon::Error);
        // Each mode stops at the first row of ModeValues, so all three boxes name "3D Device
        // Description", and Direct3D never opens the renderer window.
        EXPECT_EQ(box.text, "The registry value \"3D Device Description\" could not be written.");
    }
    install.boxes.clear();
    const InstallResult result = InstallRenderer(*install.program, "Voodoo.dll");
    EXPECT_FALSE(result.installed);
    ASSERT_EQ(install.boxes.boxes.size(), 1u);
    // The install reports the store failure through a box naming "CurrentD3DA", and installed
    // stays false.
    EXPECT_EQ(install.boxes.boxes[0].text, "The registry value \"CurrentD3DA\" could not be written.");
}

TEST_F(RendpickTest, GlideAsksBeforeStartingTheConfigurator)
{
    // The store later names this folder as "C:\\GLIDE WRAPPER", so the path to the configurator
    // must resolve ignoring case on drive C.
    const fs::path wrapper = install.driveC / "Glide Wrapper";
    fs::create_directories(wrapper);
    // The script writes its record to a ".part" file and renames it, so the polling below never
    // reads a half-written record.
    const fs::path record = install.root / "started.txt";
    // A stand-in configurator that records how it was started.
    writeFile(wrapper / "configurator.exe",
              "#!/bin/sh\nprintf '%s|%s|%s' \"$0\" \"$#\" \"$(pwd)\" > '" + record.string() + ".part'\nmv '" +
                  record.string() + ".part' '" + record.string() + "'\n");
    ::chmod((wrapper / "configurator.exe").c_str(), 0755);
    const std::string question =
        "Important settings in TZ to use Glide :\r- Don't turn Triple Buffer on\r- Keep Screen Size at 640 x 480, "
        "set your maximal resolution with Glide Wrapper Configurator\r\rRun Glide Wrapper Configurator now ?";

    // No wrapper folder in the store: no question.
    EXPECT_TRUE(SetGlideMode(*install.program));
    // Without "Install_Dir" the success message is the only box, and GlideConfigurator is empty.
    ASSERT_EQ(install.boxes.texts(), std::vector<std::string>{"Glide enabled."});
    EXPECT_EQ(GlideConfigurator(*install.program), "");

    // "No": nothing starts.
    install.boxes.clear();
    install.store->setString(install.glideKey(), "Install_Dir", "C:\\GLIDE WRAPPER");
    // Queues the reply that the next confirmation box returns.
    install.boxes.answers = {false};
    EXPECT_TRUE(SetGlideMode(*install.program));
    ASSERT_EQ(install.boxes.boxes.size(), 1u);
    // With a wrapper folder, the question replaces "Glide enabled." and is the only box recorded.
    EXPECT_EQ(install.boxes.boxes[0].kind, Box::Confirmation);
    EXPECT_EQ(install.boxes.boxes[0].buttons, platform::ConfirmButtons::YesNo);
    EXPECT_EQ(install.boxes.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(install.boxes.boxes[0].title, "rendpick");
    EXPECT_EQ(install.boxes.boxes[0].text, question);

    // "Yes": the configurator starts with no arguments in its own folder.
    install.boxes.clear();
    install.boxes.answers = {true};
    EXPECT_TRUE(SetGlideMode(*install.program));
    EXPECT_EQ(install.boxes.texts(), std::vector<std::string>{question});
    bool started = false;
    // The configurator is not waited for, so the record is polled up to 1000 times at 10 ms, about
    // ten seconds in all.
    for (int i = 0; i < 1000 && !started; ++i) {
        started = fs::exists(record);
        if (!started) ::usleep(10000);
    }
    ASSERT_TRUE(started);
    // The record holds the script's full path, its argument count of 0 and, as working directory,
    // the wrapper folder.
    EXPECT_EQ(readFile(record), (wrapper / "configurator.exe").string() + "|0|" + wrapper.string());
}

}  // namespace
