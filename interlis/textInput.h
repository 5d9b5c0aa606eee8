// Reads a file as text, the same way on every platform: a carriage return
// followed by a line feed reads as a single line feed, and a Ctrl-Z character
// (26) ends the input. The file itself is opened in binary mode by the caller.
#pragma once

#include <cstddef>
#include <cstdio>

class TextInput {
public:
    explicit TextInput(std::FILE* file) : file(file) {}
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Fills buf with at most max bytes of text and returns their number; 0
    // at the end of the input. Returns -1 when the file cannot be read; the
    // system's error number is then in error().
    long read(char* buf, std::size_t max);

    int error() const { return errorNumber; }

private:
    // Reads the next raw bytes behind the `keep` bytes at the start of the
    // buffer; false at the end of the file or on an error.
    bool fill(std::size_t keep);

    std::FILE* file;
    char raw[8192];
    std::size_t pos = 0;   // next raw byte to convert
    std::size_t len = 0;   // raw bytes in the buffer
    bool atEnd = false;    // end of file, Ctrl-Z or a read error reached
    int errorNumber = 0;
};
