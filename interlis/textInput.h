// Reads a file as text, the same way on every platform: a carriage return
// followed by a line feed reads as a single line feed, and a Ctrl-Z character
// (26) ends the input. The file itself is opened in binary mode by the caller.
#pragma once

#include <cstddef>
#include <cstdio>

class TextInput {
public:
    explicit TextInput(std::FILE* file) : file(file) {}

    // Fills buf with at most max (>= 2) bytes of text and returns their number;
    // 0 at the end of the input. Returns -1 when the file cannot be read; the
    // system's error number is then in error().
    long read(char* buf, std::size_t max);

    int error() const { return errorNumber; }

private:
    std::FILE* file;
    bool ended = false;
    bool pendingCR = false;   // a CR at the end of the last chunk, not yet decided
    int errorNumber = 0;
};
