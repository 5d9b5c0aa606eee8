// An editor's text (UTF-8) as the INTERLIS 1 reader reads it: Windows-1252,
// one byte per character of the editor's text, so that a place in the
// reader's text is an index of a character. A character that Windows-1252
// cannot hold is read as "?" and listed with its place. Converts such indexes
// to the editor's positions and back, and tells where the reader's lines
// (counted at line feeds only) start.
#pragma once

#include "app/lsp/largeBlocks.h"
#include "app/lsp/positions.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReaderText {
public:
    explicit ReaderText(std::string_view utf8);

    // The reader's text.
    std::string_view bytes() const { return cp1252; }

    struct Unrepresentable {
        uint32_t index;
        uint32_t codePoint;   // U+FFFD for a byte that is not part of valid UTF-8
    };
    const std::vector<Unrepresentable>& unrepresentable() const { return notHeld; }

    Position position(uint32_t index, PositionEncoding encoding) const;
    // The same, the line looked for from `line` on, which becomes the line
    // of the index: for many indexes in the order of the text (a line
    // after the index's is not a fault: the line is then looked for anew).
    Position position(uint32_t index, PositionEncoding encoding, uint32_t& line) const;
    Range range(uint32_t from, uint32_t to, PositionEncoding encoding) const
    {
        return {position(from, encoding), position(to, encoding)};
    }
    // The index of a position; a position past a line's end stands for that end.
    uint32_t index(Position position, PositionEncoding encoding) const;

    // The editor's line of an index.
    uint32_t lineOf(uint32_t index) const;
    uint32_t lineCount() const { return static_cast<uint32_t>(lineStarts.size()); }
    // The first index of an editor's line, and the index where its text ends
    // (before its line end).
    uint32_t lineStart(uint32_t line) const;
    uint32_t lineEnd(uint32_t line) const;
    // The range of the text of a line of the reader (from 1), without its
    // leading blanks; the whole line when it is blank.
    Range readerLineRange(int32_t readerLine, PositionEncoding encoding) const;

    // The editor's UTF-8 offset of an index.
    std::size_t utf8Offset(uint32_t index) const;

    // Bytes held besides the text, for the memory per document.
    std::size_t footprint() const;

private:
    // A character whose UTF-8 form has more than one byte.
    struct Wide {
        uint32_t index;
        uint8_t utf8Length;
        uint8_t utf16Length;
        uint32_t extraThrough;   // UTF-8 bytes beyond one per character, up to and with this one
    };
    uint32_t width(const Wide* wide, uint32_t index, PositionEncoding encoding) const;
    // The position of an index on a line.
    Position onLine(uint32_t index, uint32_t line, PositionEncoding encoding) const;

    LargeString cp1252;
    LargeVector<Wide> wide;
    std::vector<Unrepresentable> notHeld;
    LargeVector<uint32_t> lineStarts;      // the editor's lines
    LargeVector<uint32_t> feedLineStarts;
    // Per editor's line: the first of `wide` at or after its start.
    LargeVector<uint32_t> lineWide;  // the reader's lines, where they differ (a lone CR); empty: the same
    // The line of the last index looked up: indexes are mostly looked up in
    // the order of the text, so the next is on the same line or the next.
    mutable std::atomic<uint32_t> lastLine{0};
};
