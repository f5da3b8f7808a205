// The lounge's texts are single-byte strings (every byte a character); Qt widgets take
// QString. Latin-1 maps each byte to one character and back, so nothing is lost either way.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

inline QString toQString(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string fromQString(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace platform
