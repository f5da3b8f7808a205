/*
 * Holds a process-wide factory for the engine's stage installer, guarded by a mutex; an empty
 * factory falls back to TransplantInstaller.
 */
#include "StageInstaller.h"

#include <mutex>

#include "TransplantInstaller.h"

namespace {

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
    return std::make_unique<TransplantInstaller>();
}
