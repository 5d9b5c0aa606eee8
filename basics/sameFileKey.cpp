#include "basics/sameFileKey.h"

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

char lowerCase(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // ASCII, and the Windows-1252 capitals with a small letter 0x20 above.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    // Š Œ Ž and Ÿ.
    if (u == 0x8A || u == 0x8C || u == 0x8E)
        return static_cast<char>(u + 0x10);
    if (u == 0x9F)
        return static_cast<char>(0xFF);
    return c;
}

}  // namespace

std::string sameFileKey(const std::string& path)
{
    std::string key;
    key.reserve(path.size());
    for (char c : path)
        key += isSeparator(c) ? '/' : lowerCase(c);
    return key;
}
