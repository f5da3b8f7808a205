// Loads the lobby client library as a second process would and reads its shared word,
// or writes it:   vrxclint_shared_word LIBRARY read | write VALUE
// Prints the value it read (or wrote) on standard output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/LibraryLoader.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const platform::ModuleHandle library = platform::LoadLibrary(argv[1]);
    if (!library)
        return 3;
    auto* word = reinterpret_cast<int32_t*>(platform::GetProcAddress(library, "NumberOfProcesses"));
    if (!word)
        return 4;
    if (std::strcmp(argv[2], "write") == 0 && argc > 3)
        *word = std::atoi(argv[3]);
    std::printf("%d\n", *word);
    return 0;
}
