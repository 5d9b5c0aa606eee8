#include "interlis/commentPlacement.h"

#include <algorithm>

void placeComments(const std::vector<ScannedComment>& comments, std::vector<CommentMark>& marks, int32_t tokens,
                   std::vector<std::string>& unplaced)
{
    if (comments.empty())
        return;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const CommentMark& a, const CommentMark& b) { return a.pos < b.pos; });
    for (const ScannedComment& comment : comments) {
        const int32_t token = comment.trailing ? comment.next - 1 : comment.next;
        std::vector<std::string>* lines = &unplaced;
        if (token < tokens) {
            // The last mark at or before the token.
            auto after = std::upper_bound(marks.begin(), marks.end(), token,
                                          [](int32_t pos, const CommentMark& m) { return pos < m.pos; });
            if (after != marks.begin())
                lines = std::prev(after)->lines;
        }
        lines->push_back(comment.text);
    }
}
