// What the tool says about an INTERLIS 1 file it is about to read, besides
// the reader's own messages: a warning when the file looks like UTF-8 (the
// reader takes every file as Windows-1252), and the scanner's warnings with
// the file and line they come from. All of it goes to `err` as UTF-8.
#pragma once

#include "interlis/fileBytesWatcher.h"
#include "interlis/scanner.h"

#include <ostream>
#include <string>
#include <string_view>

// The warning for a file that starts with a UTF-8 byte-order mark or whose
// bytes above 0x7F all form valid multi-byte UTF-8 sequences; "" for any other
// file and for one that cannot be read. The path is a Windows-1252 text; the
// warning is UTF-8, without a line feed. The file is read in chunks through
// the file-system seam.
std::string utf8Warning(const std::string& path);
// The same for the file's bytes, read already.
std::string utf8Warning(const std::string& path, std::string_view bytes);

// The same looking at the file's bytes chunk by chunk as the reader reads
// them (IliReadOptions::fileBytes), the sequences that span two chunks
// included; it asks for the rest of the file until the answer is certain.
//     Utf8Watch watch;
//     options.fileBytes = &watch;
//     readili(path, &factory, options) ...
//     const std::string warning = watch.warning(path);   // also after a failed read
class Utf8Watch : public FileBytesWatcher {
public:
    bool bytes(std::string_view chunk) override;
    void end() override { ended = true; }
    void failed() override { unreadable = true; }

    // The warning for the bytes seen: "" unless the file was read without a
    // failure, to its end or far enough to be certain.
    std::string warning(const std::string& path) const;

private:
    bool certain() const;

    std::string head;      // the first three bytes of the file, for the byte-order mark
    std::string carry;     // a sequence that the last chunk began and did not end
    bool multiByte = false;
    bool broken = false;   // a byte above 0x7F that is not part of valid UTF-8
    bool ended = false;
    bool unreadable = false;
};

// Writes utf8Warning(path) as a line of its own to err when there is one.
void warnWhenUtf8(const std::string& path, std::ostream& err);

// A sink that writes the scanner's warnings to err as
// "FILE:LINE: warning: TEXT", FILE being the path in UTF-8; for a read of its
// own (IliReadOptions).
ScannerWarningSink namedScannerWarnings(const std::string& path, std::ostream& err);

// While it lives, the process-wide sink is namedScannerWarnings(path, err).
class ScannerWarningsNamed {
public:
    ScannerWarningsNamed(const std::string& path, std::ostream& err);
    ~ScannerWarningsNamed();
    ScannerWarningsNamed(const ScannerWarningsNamed&) = delete;
    ScannerWarningsNamed& operator=(const ScannerWarningsNamed&) = delete;

private:
    ScannerWarningSink previous;
};
