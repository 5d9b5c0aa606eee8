// Looks at the bytes of a model file as the reader reads them from the file,
// so that a caller learns something of the file's bytes without a second read
// of the file and without holding them whole (IliReadOptions::fileBytes).
//
// The watcher gets the file's raw bytes in the file's order, chunk by chunk,
// each before the scanner sees any of it: the bytes as they are on the disk,
// CR LF pairs and the Ctrl-Z and what follows it included. Where the reading
// of the file stops before its end (a Ctrl-Z, a parse that ended early or
// failed), the reader reads on to the end after the parse as long as the
// watcher still asks for more bytes. The watcher must not throw.
#pragma once

#include <string_view>

class FileBytesWatcher {
public:
    // The next bytes of the file (never empty). Answers whether the watcher
    // wants the bytes that follow also when the parse does not need them.
    virtual bool bytes(std::string_view chunk) = 0;
    // The end of the file is reached: every byte of it was seen.
    virtual void end() = 0;
    // A read of the file failed: no more bytes come, and no end.
    virtual void failed() = 0;

protected:
    ~FileBytesWatcher() = default;
};
