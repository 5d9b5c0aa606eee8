/*
 * Turns raw bytes into scanner text, from memory or from a file through one buffer. read()
 * converts what lies between pos and len and calls fill() when that runs out; fill() has
 * readChunk() fetch a chunk and show it to the watcher, then cuts the text at a Ctrl-Z. The end of
 * the text and the end of the file are tracked apart, so that finish() can still read on for the
 * watcher.
 */
#include "interlis/textInput.h"

#include "interlis/fileBytesWatcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr char ctrlZ = 26;
}

TextInput::TextInput(std::string_view all) : data(all.data()), len(all.size()), textEnded(true)
{
    // A Ctrl-Z ends the text; nothing after it is read.
    if (const void* z = all.empty() ? nullptr : std::memchr(all.data(), ctrlZ, all.size()))
        len = static_cast<std::size_t>(static_cast<const char*>(z) - all.data());
}

// The buffer is one byte longer than a chunk, so a CR kept at its start leaves room for a full
// chunk behind it.
TextInput::TextInput(FileSystem::File file, FileBytesWatcher* watcher, std::size_t chunkSize)
    : files(&fileSystem()), file(file), watcher(watcher), watcherWants(watcher != nullptr),
      buffer(new char[std::max<std::size_t>(chunkSize, 1) + 1]), chunkSize(std::max<std::size_t>(chunkSize, 1))
{
    data = buffer.get();
}

TextInput::~TextInput() = default;

std::size_t TextInput::readChunk(char* at)
{
    if (fileEnded)
        return 0;
    const long long got = files->readSome(file, at, chunkSize);
    if (got < 0) {
        // Must not be 0, since read() takes 0 to mean that no error occurred.
        errorNumber = errno != 0 ? errno : EIO;
        fileEnded = true;
        if (watcher)
            watcher->failed();
        return 0;
    }
    if (got == 0) {
        fileEnded = true;
        if (watcher)
            watcher->end();
        return 0;
    }
    const auto size = static_cast<std::size_t>(got);
    // The answer only steers finish(); chunks fetched for read() are shown whatever it was.
    if (watcher)
        watcherWants = watcher->bytes(std::string_view(at, size));
    return size;
}

bool TextInput::fill(std::size_t keep)
{
    char* const base = buffer.get();
    const std::size_t got = readChunk(base + keep);
    data = base;
    pos = 0;
    len = keep + got;
    if (got == 0) {
        textEnded = true;
        return false;
    }
    // A Ctrl-Z ends the text; the watcher has seen the whole chunk all the same.
    if (const void* z = std::memchr(base + keep, ctrlZ, got)) {
        len = static_cast<std::size_t>(static_cast<const char*>(z) - base);
        textEnded = true;
    }
    return true;
}

long TextInput::read(char* buf, std::size_t max)
{
    if (errorNumber != 0)
        return -1;
    std::size_t n = 0;
    while (n < max) {
        if (pos == len) {
            if (textEnded || !fill(0))
                break;
            // A chunk that opens with Ctrl-Z leaves pos == len with textEnded set, so the next
            // turn breaks.
            continue;
        }
        if (data[pos] == '\r') {
            if (pos + 1 == len && !textEnded) {
                // The CR ends the chunk: the next one tells whether a LF
                // follows. At the end of the file the CR stays alone.
                buffer[0] = '\r';
                fill(1);
            }
            if (pos + 1 < len && data[pos + 1] == '\n') {
                buf[n++] = '\n';
                pos += 2;
            } else {
                buf[n++] = '\r';
                ++pos;
            }
            continue;
        }
        // Copy the run up to the next CR in one go.
        std::size_t run = std::min(len - pos, max - n);
        const char* start = data + pos;
        if (const void* cr = std::memchr(start, '\r', run))
            run = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        std::memcpy(buf + n, start, run);
        n += run;
        pos += run;
    }
    // Text converted before a failure is handed out first; the next call returns the -1.
    if (n == 0 && errorNumber != 0)
        return -1;
    return static_cast<long>(n);
}

void TextInput::finish()
{
    if (!buffer)
        return;
    textEnded = true;
    pos = len = 0;
    while (watcherWants && readChunk(buffer.get()) > 0) {
    }
}
