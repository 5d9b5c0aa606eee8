/*
 * Assigns scanned comments to definitions by token index. During the read addMark collects the
 * starts of definitions and drops marks that no comment needs; afterwards placeComments sorts the
 * marks once and finds the one for each comment by binary search. The comments must be in text
 * order, because commentBetween looks from the end of the list and stops early.
 */
#include "interlis/commentPlacement.h"

#include <algorithm>
#include <utility>

bool commentBetween(const std::vector<ScannedComment>& comments, int32_t from, int32_t to)
{
    // A comment's token is next or next - 1, so once next is below from, neither this comment nor
    // an earlier one can match.
    for (auto it = comments.rbegin(); it != comments.rend() && it->next >= from; ++it) {
        const int32_t token = commentToken(*it);
        if (token >= from && token < to)
            return true;
    }
    return false;
}

void addMark(std::vector<CommentMark>& marks, const CommentMark& mark, const std::vector<ScannedComment>& comments)
{
    if (!marks.empty() && marks.back().pos < mark.pos && !commentBetween(comments, marks.back().pos, mark.pos)) {
        marks.back() = mark;
        return;
    }
    marks.push_back(mark);
}

void placeComments(std::vector<ScannedComment>& comments, std::vector<CommentMark>& marks, int32_t tokens,
                   Documentation& unplaced)
{
    // The sort is stable, so of several marks at one pos the one added last is chosen below.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const CommentMark& a, const CommentMark& b) { return a.pos < b.pos; });
    for (ScannedComment& comment : comments) {
        const int32_t token = commentToken(comment);
        CommentMark place{0, &unplaced, Documentation::own};
        // With marks at 3, 10 and 20, token 12 gets the mark at 10, and token 2 stays with
        // unplaced.
        if (token < tokens) {
            // The last mark at or before the token.
            auto after = std::upper_bound(marks.begin(), marks.end(), token,
                                          [](int32_t pos, const CommentMark& m) { return pos < m.pos; });
            if (after != marks.begin())
                place = *std::prev(after);
        }
        place.documentation->add(place.part, std::move(comment.text));
    }
    std::vector<ScannedComment>().swap(comments);
    std::vector<CommentMark>().swap(marks);
}
