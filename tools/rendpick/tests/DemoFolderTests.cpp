// rendpick's demo folder as rendpick-demo-files writes it: the tool, given the demo's
// store and drive C, starts, offers its modes and installs each variant of the archive;
// preparing the folder again keeps what the tool changed.
#include "tools/rendpick/ModeChoice.h"
#include "tools/rendpick/RendererChoice.h"
#include "tools/rendpick/d3dSpot.h"
#include "tools/rendpick/demo/RendpickDemo.h"

#include <gtest/gtest.h>

#include "tools/rendpick/tests/RendpickFixture.h"

namespace {

using namespace rendpick;
using namespace rendpick::testing;

TEST(RendpickDemo, TheToolStartsInTheDemoFolderAndInstallsEachVariant)
{
    Install install;  // a temporary folder, the process's store and drive C pointed into it
    const fs::path folder = install.root / "demo-rendpick";
    std::string error;
    ASSERT_TRUE(demo::prepareDemo(folder, &error)) << error;
    ::setenv("PLATFORM_DRIVE_C", demo::driveC(folder).c_str(), 1);

    platform::Registry store(demo::registryStore(folder));
    Rendpick program(store);
    program.unrarLibrary = UNRAR_LIBRARY_PATH;
    int run3DfrmShown = 0;
    program.showRun3Dfrm = [&run3DfrmShown] { ++run3DfrmShown; };

    ASSERT_TRUE(Main(program));
    EXPECT_TRUE(install.boxes.boxes.empty());
    EXPECT_EQ(program.InstallPath, demo::kInstallPath);
    const ModeList modes = FillModes(program);
    EXPECT_EQ(modes.items, (std::vector<std::string>{"Software Renderer", "Direct 3D", "Glide (Voodoo Cards)"}));
    RunChosenMode(program, 1);
    EXPECT_EQ(run3DfrmShown, 1);

    const std::vector<std::string> variants{"DirectX 7 - Highpoly Cars Patch.dll", "DirectX 7 - Standard.dll",
                                            "DirectX 6 - Compatible.dll"};
    EXPECT_EQ(LoadDllList(program), variants);
    EXPECT_EQ(ShowCurrentDll(program), "Your using the default as d3da dll.");
    const fs::path renderer = demo::driveC(folder) / "Games" / "Vartrell Ostreline" / "d3da.dll";
    EXPECT_EQ(readFile(renderer), "Stand-in renderer the game came with.\n");
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant);
        EXPECT_TRUE(InstallRenderer(program, variant).installed);
        EXPECT_NE(readFile(renderer).find('"' + variant + '"'), std::string::npos);
    }
    EXPECT_TRUE(install.boxes.boxes.empty());

    // Again: the tool's choices stay, and only the demo's own store was ever written.
    const std::string installed = readFile(renderer);
    ASSERT_TRUE(demo::prepareDemo(folder, &error)) << error;
    EXPECT_EQ(readFile(renderer), installed);
    EXPECT_EQ(ShowCurrentDll(program), "Your using the DirectX 6 - Compatible.dll as d3da dll.");
    EXPECT_EQ(FillModes(program).selected, 1);
    EXPECT_EQ(LoadDllList(program), variants);
    EXPECT_FALSE(fs::exists(install.root / "process-registry.reg"));

    // A folder that cannot be made says so.
    writeFile(install.root / "plain", "not a folder");
    EXPECT_FALSE(demo::prepareDemo(install.root / "plain" / "demo", &error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

}  // namespace
