// How the comments of a definition are held as the documentation text of the
// Rose element it becomes (docs/representation.md): one line of text per
// comment line, each ended by CR LF, the element's own comments first. A
// definition that has comments in more than one place (a table before its
// IDENT part and its END, the transfer before FORMAT, CODE and the END of the
// CODE section) has each further part after a line of its own that names it:
// "@IDENT", "@FORMAT", "@CODE" or "@END". A comment whose text is such a line
// with one or more "@" more in front is held with one "@" more, so every text
// comes back as it was.
//     const std::string text = documentationText({ownLines, {}, {}, {}, endLines});
//     const DocumentationParts parts = documentationParts(element.documentation());
#pragma once

#include <string>
#include <vector>

struct DocumentationParts {
    std::vector<std::string> own;
    std::vector<std::string> ident;
    std::vector<std::string> format;
    std::vector<std::string> code;
    std::vector<std::string> end;

    bool operator==(const DocumentationParts&) const = default;
};

// The text of the parts; empty when all are empty.
std::string documentationText(const DocumentationParts& parts);
// The parts of a text. Lines are ended by CR LF, or by a line feed alone; the
// last line need not be ended. A text without marker lines (one written by
// hand in Rose) is all the element's own.
DocumentationParts documentationParts(const std::string& text);
