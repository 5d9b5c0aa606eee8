// The documentation of a definition: the "!!" comments that the reader
// placed with it, each comment's text after "!!" (Windows-1252, without its
// line feed), in the order of the file.
//
// Where a comment goes (commentPlacement.h): a run of comment lines directly
// before a definition, and a comment after a token of the definition on the
// same line or between its tokens, is the definition's (lines); a comment
// before the END closing a block, or after that END on its line, is the
// block's, at its end (endLines).
#pragma once

#include <string>
#include <vector>

struct Documentation {
    std::vector<std::string> lines;
    std::vector<std::string> endLines;   // blocks closed by END only

    bool empty() const { return lines.empty() && endLines.empty(); }
};
