#include "app/cli/inputFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

namespace {

// True when s holds bytes above 0x7F and every one of them belongs to a
// valid multi-byte UTF-8 sequence (no overlong forms, surrogates or values
// above U+10FFFF). Stops at the first byte that does not.
bool isUtf8WithMultiByteSequences(std::string_view s)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t length = utf8SequenceAt(s, i);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

} // namespace

std::string utf8Warning(const std::string& path)
{
    std::string content;
    fileSystem().readAll(path, content);
    return utf8Warning(path, content);
}

std::string utf8Warning(const std::string& path, std::string_view content)
{
    const std::string shown = cp1252ToUtf8(path);
    const char* reading = "INTERLIS 1 files are read as Windows-1252";
    if (content.rfind("\xEF\xBB\xBF", 0) == 0)
        return shown + ": warning: the file starts with a UTF-8 byte-order mark; " + reading;
    if (isUtf8WithMultiByteSequences(content))
        return shown + ": warning: the file holds UTF-8 multi-byte sequences; " + reading;
    return {};
}

void warnWhenUtf8(const std::string& path, std::ostream& err)
{
    const std::string warning = utf8Warning(path);
    if (!warning.empty())
        err << warning << '\n' << std::flush;
}

ScannerWarningSink namedScannerWarnings(const std::string& path, std::ostream& err)
{
    const std::string shown = cp1252ToUtf8(path);
    return [shown, &err](int line, const std::string& text) {
        err << shown << ':' << line << ": warning: " << cp1252ToUtf8(text) << '\n' << std::flush;
    };
}

ScannerWarningsNamed::ScannerWarningsNamed(const std::string& path, std::ostream& err)
{
    previous = setScannerWarningSink(namedScannerWarnings(path, err));
}

ScannerWarningsNamed::~ScannerWarningsNamed()
{
    setScannerWarningSink(std::move(previous));
}
