#include "basics/encoding.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80-0x9F.
constexpr char32_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t codePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char32_t{byte};
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // all code points of the table lie below U+10000
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at pos and advances pos; false on malformed input
// (stray or missing continuation bytes, overlong forms, surrogates, > U+10FFFF).
bool decodeUtf8(std::string_view in, std::size_t& pos, char32_t& c) {
    const auto lead = static_cast<unsigned char>(in[pos++]);
    if (lead < 0x80) {
        c = lead;
        return true;
    }
    int more = 0;        // continuation bytes that follow
    char32_t min = 0;    // smallest code point of that length
    if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        more = 1;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        more = 2;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        more = 3;
        min = 0x10000;
    } else {
        return false;
    }
    for (; more > 0; --more) {
        if (pos == in.size()) return false;
        const auto next = static_cast<unsigned char>(in[pos++]);
        if ((next & 0xC0) != 0x80) return false;
        c = (c << 6) | (next & 0x3F);
    }
    return c >= min && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The Windows-1252 byte of c; false when there is none.
bool toByte(char32_t c, unsigned char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (high[i] == c) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char ch : cp1252) appendUtf8(out, codePoint(static_cast<unsigned char>(ch)));
    return out;
}

bool utf8ToCp1252(std::string_view utf8, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // a run of ASCII at once
        std::size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.data() + pos, ascii - pos);
        pos = ascii;
        if (pos == utf8.size())
            break;
        char32_t c;
        unsigned char byte;
        if (!decodeUtf8(utf8, pos, c) || !toByte(c, byte)) return false;
        out += static_cast<char>(byte);
    }
    return true;
}

std::string nativePath(const std::string& path)
{
#ifdef _WIN32
    return path;
#else
    return cp1252ToUtf8(path);
#endif
}

// s with every byte that is not part of valid UTF-8 replaced by "?".
std::size_t utf8SequenceAt(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
            return 0;
    if (length > 1) {
        // no overlong forms, surrogates or values above U+10FFFF
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if ((length == 2 && b < 0xC2) || (length == 3 && b == 0xE0 && c1 < 0xA0) ||
            (length == 3 && b == 0xED && c1 >= 0xA0) || (length == 4 && b == 0xF0 && c1 < 0x90) ||
            (length == 4 && (b > 0xF4 || (b == 0xF4 && c1 >= 0x90))))
            return 0;
    }
    return length;
}

std::string utf8Safe(std::string_view s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t length = utf8SequenceAt(s, i);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        out.append(s.substr(i, length));
        i += length;
    }
    return out;
}
