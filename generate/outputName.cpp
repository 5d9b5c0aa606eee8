/*
 * Checks a relative path name part by part and returns the first problem found as German text.
 * outputNameProblem refuses absolute forms, then cuts the name at each slash or backslash and
 * hands every piece to partProblem, which stops at the first rule broken.
 */
#include "generate/outputName.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with or without an extension.
bool isDeviceName(std::string_view part)
{
    // Cut at the first dot, so "con.tar.gz" is compared as "CON"; without a dot the whole part
    // counts.
    const std::string base = upperAscii(part.substr(0, part.find('.')));
    static const std::array<const char*, 4> devices = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices)
        if (base == device)
            return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

std::string partProblem(std::string_view part)
{
    if (part.empty())
        return "leerer Name";
    if (part == "." || part == "..")
        return "Verzeichnisverweis \"" + std::string(part) + "\"";
    for (char c : part) {
        // Where char is signed, "\xE4" would be negative and pass for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "Steuerzeichen";
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return std::string("unzul\xE4ssiges Zeichen \"") + c + "\"";
    }
    // back() needs a character; the empty part was refused above.
    if (part.back() == '.' || part.back() == ' ')
        return "endet mit Punkt oder Leerzeichen";
    if (isDeviceName(part))
        return "reservierter Ger\xE4tename";
    return {};
}

}  // namespace

std::string outputNameProblem(const std::string& name)
{
    if (name.empty())
        return "leerer Name";
    // Catches "/x", "\x" and "C:x"; a colon further on is refused by partProblem.
    if (isSeparator(name[0]) || (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':'))
        return "absoluter Pfad";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        const std::string problem = partProblem(std::string_view(name).substr(start, end - start));
        if (!problem.empty())
            return problem;
        // Tested only after the part was checked: "a/" leaves an empty last part, which gives
        // "leerer Name".
        if (end == name.size())
            return {};
        start = end + 1;
    }
}

