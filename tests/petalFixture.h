// Petal text for the tests' fixtures: lines ended with CR LF, as Rose writes
// them, and the opening lines that a fixture of a Rose 2002 file starts with.
//     const std::string model = petalText({petalHeader(), designStart(), {
//         "\t    (object Class_Category \"Plan\"", ...}});
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

inline std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

// The parts' lines one after the other, each ended with CR LF.
inline std::string petalText(std::initializer_list<std::vector<std::string>> parts)
{
    std::string out;
    for (const std::vector<std::string>& part : parts)
        out += crlf(part);
    return out;
}

// The header of a file that Rose 2002 saved (version 45) in the character set
// charSet, with the empty lines around it.
inline std::vector<std::string> petalHeader(int charSet = 0)
{
    return {"",
            "(object Petal",
            "    version    \t45",
            "    _written   \t\"Rose 2002.05.00\"",
            "    charSet    \t" + std::to_string(charSet) + ")",
            ""};
}

// The start of a model file's Design, open at the logical models of its root
// category "Logical View" (quids 3C0000000001 and 3C0000000002).
inline std::vector<std::string> designStart()
{
    return {"(object Design \"Logical View\"",
            "    is_unit    \tTRUE",
            "    is_loaded  \tTRUE",
            "    quid       \t\"3C0000000001\"",
            "    root_category \t(object Class_Category \"Logical View\"",
            "\tquid       \t\"3C0000000002\"",
            "\tlogical_models \t(list unit_reference_list"};
}
