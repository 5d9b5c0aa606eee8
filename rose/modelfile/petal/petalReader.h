// Reads a petal file (petalDocument.h) into its tree, keeping every byte.
#pragma once

#include "rose/modelfile/petal/petalDocument.h"

#include <string>
#include <string_view>

namespace standin::petal {

// Objects and lists nest at most this deep in a file that reads.
inline constexpr int maxDepth = 200;

// The tree of the petal text bytes; path (Windows-1252) only names the file in
// messages. Throws ModelFileError (rose/standin/standin.h), naming the file
// and the line: 'Rose model file "x.mdl", line 12: unbalanced parenthesis ...'.
Document readPetal(std::string_view bytes, const std::string& path);

// The same with the bytes of the file at path.
Document readPetalFile(const std::string& path);

}  // namespace standin::petal
