// The shared library's entry point and its process-shared word. Compiled into the shared
// library alone.
#include <cstdint>

#include "VRXClient2/CommunicateHolder.h"
#include "VRXClient2/GameWatcher.h"
#include "VRXClient2/include/VRXClint.h"
#include "platform/SharedMemoryPage.h"

// NumberOfProcesses opens a page of its own, which the load maps over with the per-user
// shared-memory object, so every process that loads the library sees one copy.
asm(".pushsection .bss.vrxclint_shared,\"aw\",@nobits\n"
    ".balign 4096\n"
    ".globl NumberOfProcesses\n"
    ".type NumberOfProcesses, @object\n"
    ".size NumberOfProcesses, 4\n"
    "NumberOfProcesses:\n"
    ".zero 4096\n"
    ".popsection\n");

namespace {

void* g_module = nullptr;

__attribute__((constructor)) void libraryLoaded()
{
    // Without the object the word stays private to this process; nothing else depends on it.
    platform::mapSharedPage(&NumberOfProcesses, platform::sharedPageName("VRXClint.NumberOfProcesses"));
    DllMain(&g_module, 1, nullptr);
}

__attribute__((destructor)) void libraryUnloaded() { DllMain(&g_module, 0, nullptr); }

}  // namespace

extern "C" int32_t DllMain(void* module, uint32_t reason, void*)
{
    try {
        if (reason == 1) {
            g_module = module;
            InitCommunicate();
        } else if (reason == 0) {
            DetachCommunicate();
            // A watcher's thread holds a reference on the library until it has left the
            // library's code, so none is left at an unload, which may run on the last
            // watcher's thread as it ends; at the process's end they stop here.
            vrxclient::GameWatcher::StopAll();
        }
    } catch (...) {
    }
    return 1;
}
