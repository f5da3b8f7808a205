// rendpick-demo-files FOLDER: writes rendpick's demo into FOLDER (drive C in
// FOLDER/drive_c, the registry store FOLDER/registry.reg). It writes only that store,
// never the one PLATFORM_REGISTRY or the default names.
#include "tools/rendpick/demo/RendpickDemo.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rendpick-demo-files FOLDER\n");
        return 2;
    }
    std::string error;
    if (!rendpick::demo::prepareDemo(argv[1], &error)) {
        std::fprintf(stderr, "rendpick-demo-files: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
