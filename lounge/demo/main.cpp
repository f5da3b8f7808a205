// lounge-demo-files FOLDER: writes the demo game folders and CRC lists into FOLDER (the
// demo folder of scripts/run) and points its settings file at the game folders.
#include "lounge/demo/DemoGameFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lounge-demo-files FOLDER\n");
        return 2;
    }
    std::string error;
    if (!lounge::prepareDemoGameFiles(argv[1], &error)) {
        std::fprintf(stderr, "lounge-demo-files: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
