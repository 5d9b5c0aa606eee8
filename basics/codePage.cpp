/*
 * Converts texts between UTF-8 and a code page in one of three ways: Windows-1252 by the functions
 * of encoding.h, other single-byte code pages by a table of their 256 bytes, and multi-byte ones
 * by the system's converter. The tables are themselves filled through the system's converter, one
 * byte at a time. Windows-1252 is handled apart because charSets does not list it, and a code page
 * found in neither place is refused before a table or converter is used. Multi-byte results are
 * converted back and compared before they are accepted.
 */
#include "basics/codePage.h"

#include "basics/encoding.h"

#include <array>
#include <cerrno>
#include <map>
#include <unordered_map>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

struct CharSet {
    long charSet;
    int codePage;
    bool singleByte;
};

// The singleByte flag decides the way of conversion, and byteTable makes tables for just the
// entries that have it set.
constexpr CharSet charSets[] = {
    {128, 932, false},  {129, 949, false},  {134, 936, false},  {136, 950, false},  {161, 1253, true},
    {162, 1254, true},  {163, 1258, true},  {177, 1255, true},  {178, 1256, true},  {186, 1257, true},
    {204, 1251, true},  {222, 874, true},   {238, 1250, true},
};

const CharSet* findCodePage(int codePage)
{
    for (const CharSet& c : charSets)
        if (c.codePage == codePage)
            return &c;
    return nullptr;
}

#ifdef _WIN32

// bytes of codePage as UTF-8 through UTF-16; false when a byte is invalid.
bool systemToUtf8(int codePage, std::string_view bytes, std::string& out)
{
    out.clear();
    // MultiByteToWideChar fails for a length of 0, so an empty text is answered before the call.
    if (bytes.empty())
        return true;
    const int size = static_cast<int>(bytes.size());
    // This first call only measures the result. MB_ERR_INVALID_CHARS makes it fail on an invalid
    // byte, which would otherwise be dropped or replaced unnoticed.
    const int wide = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (wide <= 0)
        return false;
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), size, utf16.data(), wide);
    const int narrow = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return false;
    out.resize(static_cast<std::size_t>(narrow));
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, out.data(), narrow, nullptr, nullptr);
    return true;
}

bool systemFromUtf8(int codePage, std::string_view utf8, std::string& out)
{
    out.clear();
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (wide <= 0)
        return false;
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16.data(), wide);
    BOOL defaulted = FALSE;
    // WC_NO_BEST_FIT_CHARS keeps Windows from choosing a character that merely looks similar, and
    // defaulted reports one replaced by the default character. Without them a text could change
    // while the call succeeds.
    const int narrow = WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, utf16.data(), wide,
                                           nullptr, 0, nullptr, &defaulted);
    if (narrow <= 0 || defaulted)
        return false;
    out.resize(static_cast<std::size_t>(narrow));
    WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, utf16.data(), wide, out.data(), narrow,
                        nullptr, &defaulted);
    return !defaulted;
}

#else

// The converters of this thread, opened once per pair of encodings (an
// iconv_open costs more than converting a name).
class Converters {
public:
    Converters() = default;
    // A copy would close the same descriptors a second time in its destructor.
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters()
    {
        for (const auto& [key, cd] : open)
            iconv_close(cd);
    }

    // The converter from to, in its initial state; null when there is none.
    iconv_t get(const std::string& from, const std::string& to)
    {
        const std::string key = from + ">" + to;
        auto it = open.find(key);
        if (it == open.end()) {
            const iconv_t cd = iconv_open(to.c_str(), from.c_str());
            // A failed opening is not stored, so a pair without a converter is tried again at the
            // next call.
            if (cd == reinterpret_cast<iconv_t>(-1))
                return nullptr;
            it = open.emplace(key, cd).first;
        }
        // A call without input or output puts the converter back to its initial state; a
        // conversion that stopped midway could otherwise affect the next text.
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

private:
    std::map<std::string, iconv_t> open;
};

// One conversion by iconv, flushed at the end; false when it stops.
bool iconvert(const std::string& from, const std::string& to, std::string_view in, std::string& out)
{
    out.clear();
    // Held per thread, because an iconv descriptor carries the state of its conversion and cannot
    // serve two at once.
    thread_local Converters converters;
    const iconv_t cd = converters.get(from, to);
    if (!cd)
        return false;
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[256];
    bool ok = true;
    // The input, then the flush of what iconv holds back (a Vietnamese
    // letter waiting for its mark).
    for (bool flushed = false; ok && !flushed;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves inPtr and inLeft on by what it has read, so each round continues where the
        // last one stopped. 600 ASCII bytes to UTF-8 take rounds of 256, 256 and 88 bytes and one
        // more for the flush; an empty input goes straight to the flush.
        const bool flushing = inLeft == 0;
        const std::size_t done = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                          : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done == static_cast<std::size_t>(-1))
            ok = errno == E2BIG;
        else
            flushed = flushing;
    }
    return ok;
}

std::string iconvName(int codePage)
{
    return "CP" + std::to_string(codePage);
}

bool systemToUtf8(int codePage, std::string_view bytes, std::string& out)
{
    return iconvert(iconvName(codePage), "UTF-8", bytes, out);
}

bool systemFromUtf8(int codePage, std::string_view utf8, std::string& out)
{
    return iconvert("UTF-8", iconvName(codePage), utf8, out);
}

#endif

// The UTF-8 forms of the 256 bytes of a single-byte code page, and the way back.
struct ByteTable {
    std::array<std::string, 256> utf8;
    std::unordered_map<std::string, char> bytes;
};

ByteTable makeTable(int codePage)
{
    ByteTable table;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // Each byte is converted alone, so a Vietnamese mark cannot merge with the letter before
        // it.
        std::string form;
        // Bytes below 0x80 stand for themselves. A form that a lower byte already has is treated
        // like an undefined one, since two bytes with the same form could not be told apart on the
        // way back.
        if (b < 0x80) {
            form = std::string(1, byte);
        } else if (!systemToUtf8(codePage, std::string_view(&byte, 1), form) || form.empty() ||
                   table.bytes.count(form)) {
            // Undefined in the code page: a character of its own.
            const char32_t c = b < 0xA0 ? static_cast<char32_t>(b) : 0xF700 + static_cast<char32_t>(b);
            // Written as two bytes of UTF-8 below U+0800 and as three from there on: an undefined
            // 0x81 becomes U+0081, the bytes C2 81, and an undefined 0xD2 becomes U+F7D2, the
            // bytes EF 9F 92.
            form = c < 0x800 ? std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}
                             : std::string{static_cast<char>(0xE0 | (c >> 12)),
                                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                           static_cast<char>(0x80 | (c & 0x3F))};
        }
        table.bytes.emplace(form, byte);
        table.utf8[static_cast<std::size_t>(b)] = std::move(form);
    }
    return table;
}

// The tables of every single-byte code page, made once (at the first text
// of such a code page; a static's initialisation is safe across threads).
const ByteTable& byteTable(int codePage)
{
    // The first call makes all the tables, whichever code page it asks for. The at() below throws
    // for a code page without a table, so callers test singleByte first.
    static const std::map<int, ByteTable> tables = [] {
        std::map<int, ByteTable> all;
        for (const CharSet& c : charSets)
            if (c.singleByte)
                all.emplace(c.codePage, makeTable(c.codePage));
        return all;
    }();
    return tables.at(codePage);
}

}  // namespace

int codePageOfCharSet(long charSet)
{
    for (const CharSet& c : charSets)
        if (c.charSet == charSet)
            return c.codePage;
    return windows1252;
}

long charSetOfCodePage(int codePage)
{
    if (codePage == windows1252)
        return 0;
    const CharSet* c = findCodePage(codePage);
    return c ? c->charSet : -1;
}

bool knownCodePage(int codePage)
{
    return codePage == windows1252 || findCodePage(codePage);
}

bool codePageToUtf8(int codePage, std::string_view bytes, std::string& out)
{
    if (codePage == windows1252) {
        out = cp1252ToUtf8(bytes);
        return true;
    }
    const CharSet* c = findCodePage(codePage);
    if (!c)
        return false;
    if (c->singleByte) {
        const ByteTable& table = byteTable(codePage);
        // Emptied before bytes is read, so bytes must not be a view of out. Each of the 256 bytes
        // has a form, so this branch cannot fail.
        out.clear();
        for (const char b : bytes)
            out += table.utf8[static_cast<unsigned char>(b)];
        return true;
    }
    // Different bytes can stand for the same character, as in code page 932. Converting back shows
    // whether the original bytes would survive, and the text is refused when they would not.
    std::string back;
    return systemToUtf8(codePage, bytes, out) && systemFromUtf8(codePage, out, back) && back == bytes;
}

bool utf8ToCodePage(int codePage, std::string_view utf8, std::string& out)
{
    if (codePage == windows1252)
        return utf8ToCp1252(utf8, out);
    const CharSet* c = findCodePage(codePage);
    if (!c)
        return false;
    if (c->singleByte) {
        const ByteTable& table = byteTable(codePage);
        out.clear();
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t length = utf8SequenceAt(utf8, i);
            if (length == 0)
                return false;
            // Looked up one character at a time, without taking it apart: U+1EBF is not found in
            // the table of 1258, though ê and the combining acute are there as separate bytes.
            const auto found = table.bytes.find(std::string(utf8.substr(i, length)));
            if (found == table.bytes.end())
                return false;
            out += found->second;
            i += length;
        }
        return true;
    }
    // The whole text is checked before the system's converter sees it, by the same test as in the
    // single-byte branch, so both refuse the same malformed input.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8SequenceAt(utf8, i);
        if (length == 0)
            return false;
        i += length;
    }
    std::string back;
    // The comparison also catches a character that the converter replaced by another, as it would
    // come back different.
    return systemFromUtf8(codePage, utf8, out) && systemToUtf8(codePage, out, back) && back == utf8;
}

std::string shownInCodePage(int codePage, std::string_view bytes)
{
    std::string utf8;
    // Windows-1252 goes straight to the last line, which does the same conversion. After a failure
    // utf8 may hold part of a text, so it is not used.
    if (codePage != windows1252 && codePageToUtf8(codePage, bytes, utf8))
        return utf8;
    return cp1252ToUtf8(bytes);
}
