// A language file on its bytes, as the lounge reads it for its captions, and a language
// name from the settings as it becomes a file path. At most 168 values come out, none
// holds a line break, and a name that is accepted never leaves the languages folder.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lounge/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string_view name = input.take(input.byte() % 24);
    if (const auto path = lounge::languageFilePath("C:\\rdn\\", name)) {
        const std::string_view tail = std::string_view(*path).substr(std::string_view("C:\\rdn\\languages\\").size());
        // One file name in the folder: no separator, and never "." or "..".
        if (tail.find_first_of("\\/:") != std::string_view::npos || tail == "." || tail == "..")
            std::abort();
    }
    const std::string_view text = input.rest();
    const auto values = lounge::languageValues(text);
    if (values.size() > lounge::kLanguageSlots)
        std::abort();
    for (const std::string& value : values) {
        if (value.find_first_of("\r\n") != std::string::npos)
            std::abort();
        (void)lounge::labelText(value);
    }
    return 0;
}
