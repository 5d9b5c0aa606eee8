/*
 * Converts documentation between the line feeds of a field's text and the CR LF pairs held in the
 * model.
 */
#include "rose/modelfile/petal/petalDocumentation.h"

namespace standin::petal {

std::string documentationOfField(const std::string& fieldText)
{
    std::string documentation;
    documentation.reserve(fieldText.size());
    for (const char c : fieldText) {
        if (c == '\n')
            documentation += '\r';
        documentation += c;
    }
    return documentation;
}

std::string fieldOfDocumentation(const std::string& documentation)
{
    std::string text;
    text.reserve(documentation.size());
    // Drops a CR directly before a line feed; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < documentation.size(); ++i)
        if (!(documentation[i] == '\r' && i + 1 < documentation.size() && documentation[i + 1] == '\n'))
            text += documentation[i];
    return text;
}

}  // namespace standin::petal
