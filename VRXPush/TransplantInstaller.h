// The installer of a channel's stage: cleans a stage an earlier run left failed or
// locked, redoes the file locations an earlier install could not finish, tells the
// updater where the manifest's files live, and moves the staged files into the target
// folder (Local_Transplant_Tree). Names from the manifest and from "ReLoc.txt" come from
// the patch server: each is checked, and every file operation stays below the stage or
// the target folder (platform::ConfinedFolder), so no name and no link leads elsewhere.
#pragma once

#include <string>
#include <string_view>

#include "StageInstaller.h"

class TransplantInstaller final : public StageInstaller {
public:
    void PrepareStage(PatchChannel& channel) override;
    void SetLocationsFromManifest(PatchChannel& channel) override;
    bool Install(PatchChannel& channel) override;

    // The steps by their own names.
    static void CleanStage(PatchChannel& channel);
    static void RedoRelocations(PatchChannel& channel);
    static void SetLocationsFromManifester(PatchChannel& channel);
    static bool Local_Transplant_Tree(PatchChannel& channel);
    // mrbSetLocation for one name, logged; false when the name is refused.
    static bool UpdateLocation(PatchChannel& channel, std::string_view name);
};
