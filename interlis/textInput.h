// The text of a model file as the scanner reads it, the same way on every
// platform: a carriage return followed by a line feed reads as a single line
// feed, and a Ctrl-Z character (26) ends the input. The bytes are those of
// the file, in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextInput {
public:
    // Reads bytes that it does not own.
    explicit TextInput(std::string_view bytes);
    // Reads bytes that it owns: TextInput input(TextInput::owning, std::move(bytes)).
    // The memory of the part already read goes back to the system as the
    // read goes on (whole pages, where the system allows it), so that a large
    // file and the tree read from it are not both held whole.
    struct Owning {};
    static constexpr Owning owning{};
    TextInput(Owning, std::string&& bytes);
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
    void releaseRead();

    std::string owned;         // the bytes, when the input owns them
    std::size_t released = 0;  // owned bytes given back, from the start
    std::string_view bytes;   // up to the first Ctrl-Z
    std::size_t pos = 0;      // next byte to convert
    int errorNumber = 0;
};
