#include "app/cli/inputFile.h"

#include "basics/encoding.h"

#include <cstdio>

namespace {

// The bytes of the file, "" when it cannot be read.
std::string contentOf(const std::string& path)
{
    std::string content;
    std::FILE* file = std::fopen(nativePath(path).c_str(), "rb");
    if (!file)
        return content;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    std::fclose(file);
    return content;
}

bool hasHighBytes(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

std::string utf8Warning(const std::string& path)
{
    const std::string content = contentOf(path);
    const std::string shown = cp1252ToUtf8(path);
    const char* reading = "INTERLIS 1 files are read as Windows-1252";
    if (content.rfind("\xEF\xBB\xBF", 0) == 0)
        return shown + ": warning: the file starts with a UTF-8 byte-order mark; " + reading;
    if (hasHighBytes(content) && utf8Safe(content) == content)
        return shown + ": warning: the file holds UTF-8 multi-byte sequences; " + reading;
    return {};
}

void warnWhenUtf8(const std::string& path, std::ostream& err)
{
    const std::string warning = utf8Warning(path);
    if (!warning.empty())
        err << warning << '\n' << std::flush;
}

ScannerWarningsNamed::ScannerWarningsNamed(const std::string& path, std::ostream& err)
{
    const std::string shown = cp1252ToUtf8(path);
    previous = setScannerWarningSink([shown, &err](int line, const std::string& text) {
        err << shown << ':' << line << ": warning: " << cp1252ToUtf8(text) << '\n' << std::flush;
    });
}

ScannerWarningsNamed::~ScannerWarningsNamed()
{
    setScannerWarningSink(std::move(previous));
}
