// Where the "!!" comments of a read go: each to the documentation of the
// definition it belongs to (documentation.h).
//
// The reader marks where each definition starts, by the index of its first
// token: TRANSFER, MODEL, TOPIC, TABLE (its OPTIONAL), an attribute's or a
// domain entry's name, the DOMAIN keyword of a section (its first entry's),
// IDENT or NO IDENT (the table's IDENT part), FORMAT, CODE, and each END that
// closes a model, topic, table or the CODE section (the block's end part).
// The tokens from one mark up to the next belong to that mark. A comment
// with a token before it on its line goes where that token belongs; any
// other comment goes where the token after it belongs, so a run of comments
// directly before a definition is that definition's and one before an END
// is the block's, at its end. A comment after the last token on a line of
// its own, or before any mark, goes to `unplaced` (the transfer's).
#pragma once

#include "interlis/documentation.h"
#include "interlis/scanner.h"

#include <cstdint>
#include <string>
#include <vector>

struct CommentMark {
    int32_t pos;                     // index of the first token
    Documentation* documentation;    // where its comments go
    Documentation::Part part;
};

// The token a comment goes with: the one before it on its line, else the one
// after it.
inline int32_t commentToken(const ScannedComment& comment)
{
    return comment.trailing ? comment.next - 1 : comment.next;
}

// Whether a comment of the list (in the order of the text) goes with a token
// from `from` up to, not including, `to`.
bool commentBetween(const std::vector<ScannedComment>& comments, int32_t from, int32_t to);

// Adds a mark while reading. A mark is needed only where a comment goes, so
// the last mark gives way to the new one when no comment goes with a token
// from it up to the new one (every such comment has been scanned by then).
void addMark(std::vector<CommentMark>& marks, const CommentMark& mark, const std::vector<ScannedComment>& comments);

// Moves each comment's text to the documentation of its mark, in the order of
// the comments; tokens: the number of tokens of the text. The marks need not
// be in order. Leaves both lists empty.
void placeComments(std::vector<ScannedComment>& comments, std::vector<CommentMark>& marks, int32_t tokens,
                   Documentation& unplaced);
