// The text of one open document as the editor edits it: UTF-8, changed whole
// or in ranges (textDocument/didChange). Positions past the end of a line or
// of the document stand for that end; a position inside a character (between
// the two halves of a surrogate pair) stands for the character's start, so the
// text stays valid UTF-8 whatever the editor sends.
#pragma once

#include "app/lsp/positions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextDocument {
public:
    TextDocument(std::string text, int version);

    // The text as it is now; the snapshot stays as it is while the document
    // changes.
    std::shared_ptr<const std::string> snapshot() const { return content; }
    const std::string& text() const { return *content; }
    int version() const { return currentVersion; }

    void replaceAll(std::string text, int version);
    // Replaces the range (start before end, or swapped) with `with`.
    void replace(Position start, Position end, std::string_view with, PositionEncoding encoding, int version);

    // The byte offset of a position.
    std::size_t offset(Position position, PositionEncoding encoding) const;

private:
    void indexLines();

    std::shared_ptr<std::string> content;
    std::vector<std::size_t> lineStarts;
    int currentVersion = 0;
};
