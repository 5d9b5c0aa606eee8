// Positions in a document as the Language Server Protocol gives them: a line
// (from 0) and a column counted in UTF-16 code units, the protocol's default,
// or in UTF-8 bytes when client and server agree on that at initialisation.
// Lines end at "\n", "\r\n" or a lone "\r".
#pragma once

#include <cstdint>

enum class PositionEncoding { utf16, utf8 };

struct Position {
    uint32_t line = 0;
    uint32_t character = 0;
};

// A range of a document; the end is exclusive.
struct Range {
    Position start;
    Position end;
};
