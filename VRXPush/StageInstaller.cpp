#include "StageInstaller.h"

#include <mutex>

#include "Common/VRXLib/Src/LogStream.h"
#include "PatchChannel.h"

namespace {

// Stands in until the stage transplant is built: nothing is moved, so no channel is
// ever reported installed.
class StagedOnlyInstaller final : public StageInstaller {
public:
    void PrepareStage(PatchChannel&) override {}
    void SetLocationsFromManifest(PatchChannel&) override {}
    bool Install(PatchChannel& channel) override
    {
        VRXLOG(<< "  Staged files left in: " << channel.stage);
        return false;
    }
};

std::mutex g_factoryLock;
StageInstallerFactory g_factory;

}  // namespace

void SetStageInstallerFactory(StageInstallerFactory factory)
{
    std::lock_guard guard(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<StageInstaller> MakeStageInstaller()
{
    std::lock_guard guard(g_factoryLock);
    if (g_factory)
        return g_factory();
    return std::make_unique<StagedOnlyInstaller>();
}
