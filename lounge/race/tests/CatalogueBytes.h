// The install folder's catalogue records, written byte by byte for the tests.
#pragma once

#include <string>

namespace racetest {

// A length byte, the text, and zero bytes up to the field's size.
inline std::string lengthField(const std::string& text, std::size_t size, int lengthByte = -1)
{
    std::string field(size, '\0');
    field[0] = static_cast<char>(lengthByte < 0 ? static_cast<int>(text.size()) : lengthByte);
    for (std::size_t i = 0; i < text.size() && 1 + i < size; ++i)
        field[1 + i] = text[i];
    return field;
}

inline std::string specRecord(const std::string& code, const std::string& model, const std::string& physics,
                              const std::string& sound, const std::string& spec)
{
    return lengthField(code, 11) + lengthField(model, 11) + lengthField(physics, 11) + lengthField(sound, 11) +
           lengthField(spec, 11);
}

inline std::string partRecord(const std::string& code, const std::string& carName, const std::string& id,
                              const std::string& name)
{
    return lengthField(code, 3) + lengthField(carName, 61) + lengthField(id, 5) + lengthField(name, 63);
}

}  // namespace racetest
