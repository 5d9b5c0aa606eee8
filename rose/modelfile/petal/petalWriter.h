// Writes a petal tree (petalDocument.h) as text.
//
// What was read is written as it was read, byte for byte. What was made or
// replaced since is written in Rose's layout: a field on its own line,
// indented by its level (a tab for two levels, four blanks for one), its name
// padded with blanks to ten characters, then a blank and a tab before the
// value; an item of a list on its own line one level deeper than the list's
// field; strings in double quotes with \ and " escaped (a line break in a
// string stays a raw line break, as Rose writes it); texts with a line
// break as lines starting with |, followed by a line break and the
// indentation of the field; ")" right after the last field or item. Line
// breaks are the document's.
#pragma once

#include "rose/modelfile/petal/petalDocument.h"

#include <string>

namespace standin::petal {

std::string writePetal(const Document& document);

// One value written at the level of the field holding it (1 for a field of
// an object at the top of the file), with the line break newline.
std::string writePetalValue(const Node& value, int level = 1, const std::string& newline = "\r\n");

}  // namespace standin::petal
