// An element's documentation in a Rose model file: the field "documentation"
// holds it as a string, or as a multi-line text when it has more than one
// line. The stand-in holds it as Rose shows it, its lines separated by CR LF;
// the file's text has them separated by line feeds (petalDocument.h).
#pragma once

#include <string>

namespace standin::petal {

// The documentation of the text of a "documentation" field.
std::string documentationOfField(const std::string& fieldText);
// The text of the field for a documentation.
std::string fieldOfDocumentation(const std::string& documentation);

}  // namespace standin::petal
