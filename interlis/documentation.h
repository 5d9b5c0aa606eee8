// The documentation of a definition: the "!!" comments that the reader
// placed with it, each comment's text after "!!" (Windows-1252, without its
// line feed), in the order of the file.
//
// Where a comment goes (commentPlacement.h): a run of comment lines directly
// before a definition, and a comment after a token of the definition on the
// same line or between its tokens, is the definition's (own); a table's
// comments of its IDENT part are its ident part; a comment before the END
// closing a block, or after that END on its line, is the block's, at its end.
//
// Most definitions have no comments: one without holds no more than a null
// pointer, so that the tree of a large file grows by little.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class Documentation {
public:
    enum Part { own, ident, end };

    const std::vector<std::string>& lines() const { return of(own); }
    const std::vector<std::string>& identLines() const { return of(ident); }
    const std::vector<std::string>& endLines() const { return of(end); }
    const std::vector<std::string>& of(Part part) const;

    void add(Part part, std::string line);
    void set(Part part, std::vector<std::string> lines);

    bool empty() const { return parts == nullptr; }

private:
    std::unique_ptr<std::array<std::vector<std::string>, 3>> parts;
};
