/*
 * Finds the extension of a path's last element, in lower case and without the dot: "Plan.JSON"
 * gives "json", while "plan" and "plan." both give an empty text.
 */
#include "rose/standin/modelFormat.h"

#include "basics/ftools.h"

#include <algorithm>
#include <cctype>

namespace standin::detail {

namespace {

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string extensionOf(const std::string& path)
{
    std::string name;
    ftools::splitdir(path, &name);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(dot + 1));
}

}  // namespace standin::detail
