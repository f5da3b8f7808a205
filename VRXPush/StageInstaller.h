// What the push engine needs done with a channel's stage folder besides the updater's
// own work: tidy a stage an earlier run left behind, tell the updater where installed
// files live, and move the staged files into the target folder.
#pragma once

#include <functional>
#include <memory>

struct PatchChannel;

class StageInstaller {
public:
    virtual ~StageInstaller() = default;
    // After a successful mrbInitUpdate: clean a stage an earlier run left failed or
    // locked, and redo the file locations an earlier install could not finish.
    virtual void PrepareStage(PatchChannel& channel) = 0;
    // Tells the updater the location of every file the channel's manifest lists.
    virtual void SetLocationsFromManifest(PatchChannel& channel) = 0;
    // Moves the staged files into place. True when every file was moved.
    virtual bool Install(PatchChannel& channel) = 0;
};

using StageInstallerFactory = std::function<std::unique_ptr<StageInstaller>()>;

// The installer a new engine gets. Replaceable (tests install a double; nullptr
// restores the built-in one); set it before the engine is created.
void SetStageInstallerFactory(StageInstallerFactory factory);
// The built-in installer is the TransplantInstaller.
std::unique_ptr<StageInstaller> MakeStageInstaller();
