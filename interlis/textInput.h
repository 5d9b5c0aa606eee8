// The text of a model file as the scanner reads it, the same way on every
// platform: a carriage return followed by a line feed reads as a single line
// feed, and a Ctrl-Z character (26) ends the input.
//
// The bytes are a text in memory, or the bytes of a file read chunk by chunk
// through the file-system seam (basics/fileSystem.h) as the scanner asks for
// them; a streamed file is never held whole, only one chunk of it at a time.
//     const FileSystem::File file = fileSystem().openForReading(path);
//     TextInput input(file, &watcher);    // watcher may be null
//     while (long n = input.read(buf, sizeof buf)) ...   // -1: input.error()
//     input.finish();                     // the rest of the file for the watcher
//     fileSystem().close(file);
#pragma once

#include "basics/fileSystem.h"

#include <cstddef>
#include <memory>
#include <string_view>

class FileBytesWatcher;

class TextInput {
public:
    // Reads bytes in memory that it does not own.
    explicit TextInput(std::string_view bytes);
    // Reads the file, open for reading on the current file system, in chunks
    // of chunkSize bytes; does not close it. The watcher (not owned; null:
    // none) sees every chunk as it is read (fileBytesWatcher.h). The chunks
    // are as large as the blocks the scanner asks for: larger ones make no
    // read faster, and their buffer adds to the peak of a read.
    static constexpr std::size_t defaultChunkSize = std::size_t{1} << 13;
    explicit TextInput(FileSystem::File file, FileBytesWatcher* watcher = nullptr,
                       std::size_t chunkSize = defaultChunkSize);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Fills buf with at most max bytes of text and returns their number; 0
    // at the end of the input. Returns -1 when the file could not be read;
    // the system's error number is then in error(), and every later read
    // fails the same way.
    long read(char* buf, std::size_t max);

    int error() const { return errorNumber; }

    // For a streamed file whose watcher still asks for more: reads on to the
    // end of the file (past a Ctrl-Z, or the part the scanner did not ask
    // for), showing each chunk to the watcher only.
    void finish();

private:
    // Reads the next chunk of the file behind the `keep` bytes at the start
    // of the buffer; false at the end of the file or on an error.
    bool fill(std::size_t keep);
    // One chunk more of the file into the buffer at `at`; its size, 0 at the
    // end of the file or on an error (the watcher is told).
    std::size_t readChunk(char* at);

    // A streamed file.
    FileSystem* files = nullptr;
    FileSystem::File file = FileSystem::noFile;
    FileBytesWatcher* watcher = nullptr;
    bool watcherWants = false;   // the watcher asks for more
    std::unique_ptr<char[]> buffer;
    std::size_t chunkSize = 0;
    bool fileEnded = false;      // end of the file or a read error reached

    const char* data = nullptr;  // the bytes to convert: in memory, or in the buffer
    std::size_t len = 0;         // up to the first Ctrl-Z
    std::size_t pos = 0;         // next byte to convert
    bool textEnded = false;      // no more text: a Ctrl-Z, or the end of the bytes
    int errorNumber = 0;
};
