// String tools: a tokenizer for blank-separated texts and integer-to-text conversion.
//
//     StringTokenizer t;
//     t.tokenize("  0\t12  3 ");      // t.count() == 3, t.token(1) == "12"
//     ltostr(-5, 10, 3);             // "-005"
//
// Only blanks and tabs separate tokens; there is no quoting and runs of
// separators produce no empty tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StringTokenizer {
public:
    std::string text;              // the text last given to tokenize
    std::vector<int32_t> starts;   // start of each token in text
    std::vector<int32_t> lengths;  // length of each token

    virtual ~StringTokenizer();

    // Stores text and splits it, replacing the tokens of any earlier text.
    void tokenize(const std::string& text);
    int32_t count() const;
    // Token index (0-based); the caller keeps index below count().
    std::string token(int32_t index) const;
};

// STRcnv: value in base radix (2..36, lower-case digits), zero-filled to width
// digits when width > 0 (after the sign). Only base 10 writes a "-"; other bases
// show the value's bits as unsigned. An unsupported radix gives "".
std::string ltostr(int32_t value, int radix, int width);
