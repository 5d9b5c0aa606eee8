// The text of a model file as the scanner reads it, the same way on every
// platform: a carriage return followed by a line feed reads as a single line
// feed, and a Ctrl-Z character (26) ends the input. The bytes are those of
// the file, in memory; the input does not own them.
#pragma once

#include <cstddef>
#include <string_view>

class TextInput {
public:
    explicit TextInput(std::string_view bytes);
    // The text of a file whose bytes could not be read: the first read fails
    // with the system's error number `readError` (errno).
    TextInput(std::string_view bytes, int readError) : TextInput(bytes) { errorNumber = readError; }
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Fills buf with at most max bytes of text and returns their number; 0
    // at the end of the input. Returns -1 when the bytes could not be read;
    // the system's error number is then in error().
    long read(char* buf, std::size_t max);

    int error() const { return errorNumber; }

private:
    std::string_view bytes;   // up to the first Ctrl-Z
    std::size_t pos = 0;      // next byte to convert
    int errorNumber = 0;
};
