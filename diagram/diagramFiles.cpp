/*
 * Turns names into file names and hands out paths that stay distinct within one DiagramFiles
 * object. add cleans each package name and the diagram name on its own, joins them, and counts a
 * suffix up until the path is new.
 */
#include "diagram/diagramFiles.h"

#include <cctype>
#include <cstring>

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool deviceName(const std::string& name)
{
    // The part before the first dot decides, without trailing blanks: "Aux .b" gives "aux".
    std::string stem = lowerCase(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char* const devices[] = {"con", "prn", "aux", "nul"};
    for (const char* d : devices)
        if (stem == d)
            return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string validFileName(const std::string& name)
{
    std::string result;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        result += (u < 0x20 || u == 0x7F || std::strchr("\\/:*?\"<>|", c)) ? '_' : c;
    }
    while (!result.empty() && (result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    if (result.empty())
        return "_";
    if (deviceName(result))
        result += '_';
    return result;
}

std::string DiagramFiles::add(const std::vector<std::string>& packages, const std::string& diagram,
                              const std::string& extension)
{
    std::string folder;
    for (const std::string& p : packages)
        folder += validFileName(p) + "/";
    const std::string stem = folder + validFileName(diagram);
    std::string path = stem + "." + extension;
    // The set holds lower-case forms while the path returned keeps its case: after "Main.svg",
    // "main" gets "main_2.svg", then "main_3.svg".
    for (int n = 2; !used.insert(lowerCase(path)).second; ++n)
        path = stem + "_" + std::to_string(n) + "." + extension;
    return path;
}
