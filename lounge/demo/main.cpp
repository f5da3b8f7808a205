// lounge-demo-files FOLDER [STAND_IN_GAME]: writes the demo game folders and CRC lists
// into FOLDER (the demo folder of scripts/run) and points its settings file at the game
// folders. With STAND_IN_GAME, also installs it as both games and readies the demo's
// race (catalogues, and a Windows folder with its own hosts file in the registry store
// named by PLATFORM_REGISTRY, which must be set: the user's own store is never changed).
#include "lounge/demo/DemoGameFiles.h"

#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: lounge-demo-files FOLDER [STAND_IN_GAME]\n");
        return 2;
    }
    std::string error;
    if (!lounge::prepareDemoGameFiles(argv[1], &error)) {
        std::fprintf(stderr, "lounge-demo-files: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3) {
        const char* store = std::getenv("PLATFORM_REGISTRY");
        if (!store || !*store) {
            std::fprintf(stderr, "lounge-demo-files: PLATFORM_REGISTRY must name the demo's registry store\n");
            return 2;
        }
        if (!lounge::installDemoRace(argv[1], argv[2], platform::Registry::instance(), &error)) {
            std::fprintf(stderr, "lounge-demo-files: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
