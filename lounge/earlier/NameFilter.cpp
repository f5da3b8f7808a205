/*
 * Keeps only ASCII letters, digits and the five marks; the tests are plain char ranges, so blanks
 * and bytes above 127 are always dropped.
 */
#include "lounge/earlier/NameFilter.h"

namespace lounge::earlier {

namespace {

bool nameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' ||
           c == ')' || c == '-' || c == '[' || c == ']' || c == '_';
}

}  // namespace

bool Combo1KeyPress(char key)
{
    return key == kBackspace || nameCharacter(key);
}

std::string nameFilter(std::string_view text)
{
    std::string kept;
    for (char c : text)
        if (nameCharacter(c))
            kept.push_back(c);
    return kept;
}

}  // namespace lounge::earlier
