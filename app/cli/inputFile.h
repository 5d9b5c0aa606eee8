// What the tool says about an INTERLIS 1 file it is about to read, besides
// the reader's own messages: a warning when the file looks like UTF-8 (the
// reader takes every file as Windows-1252), and the scanner's warnings with
// the file and line they come from. All of it goes to `err` as UTF-8.
#pragma once

#include "interlis/scanner.h"

#include <ostream>
#include <string>
#include <string_view>

// The warning for a file that starts with a UTF-8 byte-order mark or whose
// bytes above 0x7F all form valid multi-byte UTF-8 sequences; "" for any other
// file and for one that cannot be read. The path is a Windows-1252 text; the
// warning is UTF-8, without a line feed.
std::string utf8Warning(const std::string& path);
// The same for the file's bytes, read already.
std::string utf8Warning(const std::string& path, std::string_view bytes);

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
