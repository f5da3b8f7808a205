// Making folders with their parents, and emptying a stage without following links.
#include <filesystem>
#include <fstream>

#include "PushTestSupport.h"
#include "VRXPush/PushEngine.h"
#include "VRXPush/StageTree.h"

namespace fs = std::filesystem;
using namespace pushtest;

namespace {

class StageTree : public PushTest {
protected:
    void SetUp() override
    {
        PushTest::SetUp();
        ASSERT_NE(PushEngine::Instance(), nullptr);  // opens the log the folder work writes to
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
};

TEST_F(StageTree, MakesEveryMissingFolderFromTheTop)
{
    const std::string deep = Dir("a") + "\\b\\c";
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(fs::is_directory(Folder() / "a/b/c"));
    EXPECT_TRUE(InOrder(LogLines(), {"Dir created in loop: " + deep}));

    // One missing level is made at once; an existing folder is no failure and no news.
    EXPECT_TRUE(CreateDirectoryPath(Dir("a/b/d")));
    EXPECT_TRUE(CreateDirectoryPath(Dir("a/b/d")));
    EXPECT_TRUE(InOrder(LogLines(), {"Dir created: " + Dir("a/b/d")}));
    EXPECT_EQ(LogText().find("Failed"), std::string::npos);

    // Existing components are found whatever their case.
    EXPECT_TRUE(CreateDirectoryPath(Dir("A") + "\\B\\e"));
    EXPECT_TRUE(fs::is_directory(Folder() / "a/b/e"));
}

TEST_F(StageTree, AFileInTheWayFailsTheFolder)
{
    Touch(Folder() / "file");
    EXPECT_FALSE(CreateDirectoryPath(Dir("file") + "\\below\\deeper"));
    EXPECT_TRUE(InOrder(LogLines(), {"Failed Dir create(17): " + Dir("file")}));
    EXPECT_FALSE(CreateDirectoryPath(Dir("file")));
}

TEST_F(StageTree, EmptiesTheStageButNeverFollowsALink)
{
    const fs::path stage = Folder() / "Stage";
    const fs::path outside = Folder() / "outside";
    fs::create_directories(stage / "sub/deeper");
    fs::create_directories(outside);
    Touch(stage / "top.bin");
    Touch(stage / "sub/deeper/leaf.bin");
    Touch(outside / "keep.bin");
    fs::create_directory_symlink(outside, stage / "sub/link");
    fs::create_symlink(outside / "keep.bin", stage / "filelink");

    DeleteDirectoryTree(Dir("Stage"));
    EXPECT_TRUE(fs::is_directory(stage));
    EXPECT_TRUE(fs::is_empty(stage));
    EXPECT_TRUE(fs::exists(outside / "keep.bin"));
    EXPECT_TRUE(InOrder(LogLines(), {"  recursing subdir: " + (stage / "sub").string()}));

    // A stage that is itself a link: the link goes, the folder it named stays whole.
    fs::remove(stage);
    fs::create_directory_symlink(outside, stage);
    DeleteDirectoryTree(Dir("Stage"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(stage)));
    EXPECT_TRUE(fs::exists(outside / "keep.bin"));

    DeleteDirectoryTree(Dir("missing"));
    EXPECT_TRUE(InOrder(LogLines(), {"findfirst: " + Dir("missing")}));
}

}  // namespace
