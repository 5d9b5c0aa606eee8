/*
 * Decides whether a file's bytes look like UTF-8 and words the warnings about it. Chunks enter
 * through bytes(), which carries a sequence cut at a chunk's end into the next call and returns
 * false once later bytes cannot change the answer. The caller then reports the end or a failure,
 * and warning() turns the collected state into text. The scanner sinks are separate: they put path
 * and line before each message.
 */
#include "app/cli/inputFile.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The length of the sequence that the byte b starts (1 for ASCII), 0 for a
// byte that starts none; as utf8SequenceAt reads a lead byte.
std::size_t leadLength(unsigned char b)
{
    // The shifts compare the lead bits 110, 1110 and 11110: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte such as 0xA9 matches none and gives 0.
    return b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
}

// The number of ASCII bytes at the start of s.
std::size_t asciiRun(const unsigned char* s, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        // A set top bit in any of the eight bytes ends the word loop; the byte loop below then
        // finds its exact place, and also walks a tail shorter than eight.
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < size && s[i] < 0x80)
        ++i;
    return i;
}

} // namespace

bool Utf8Watch::bytes(std::string_view chunk)
{
    if (head.size() < byteOrderMark.size())
        head.append(chunk.substr(0, byteOrderMark.size() - head.size()));
    if (!broken && !carry.empty()) {
        // The rest of the sequence that the chunk before began.
        const std::size_t length = leadLength(static_cast<unsigned char>(carry[0]));
        // carry holds fewer than length bytes, so the subtraction cannot wrap. With E2 82 carried,
        // length is 3 and one byte is taken; a chunk too short to finish the sequence leaves carry
        // open for the next call.
        const std::size_t take = std::min(length - carry.size(), chunk.size());
        carry.append(chunk.substr(0, take));
        chunk.remove_prefix(take);
        if (carry.size() == length) {
            broken = utf8SequenceAt(carry, 0) != length;
            multiByte = multiByte || !broken;
            carry.clear();
        }
    }
    // Every byte above 0x7F must belong to a valid multi-byte sequence; the
    // walk stops at the first that does not.
    const auto* const s = reinterpret_cast<const unsigned char*>(chunk.data());
    for (std::size_t i = 0; !broken && carry.empty() && i < chunk.size();) {
        i += asciiRun(s + i, chunk.size() - i);
        if (i == chunk.size())
            break;
        const std::size_t length = leadLength(s[i]);
        if (length != 0 && i + length > chunk.size()) {
            carry.assign(chunk.substr(i));
            break;
        }
        broken = length == 0 || utf8SequenceAt(chunk, i) != length;
        multiByte = multiByte || !broken;
        i += length;
    }
    return !certain();
}

bool Utf8Watch::certain() const
{
    // Valid sequences alone never make the answer certain, since a later byte may still break
    // them.
    return head.size() == byteOrderMark.size() && (head == byteOrderMark || broken);
}

std::string Utf8Watch::warning(const std::string& path) const
{
    if (unreadable || (!ended && !certain()))
        return {};
    const std::string shown = cp1252ToUtf8(path);
    const char* reading = "INTERLIS 1 files are read as Windows-1252";
    if (head == byteOrderMark)
        return shown + ": warning: the file starts with a UTF-8 byte-order mark; " + reading;
    // A carry left at the end means that the file stops inside a sequence, so it does not count as
    // UTF-8.
    if (multiByte && !broken && carry.empty())
        return shown + ": warning: the file holds UTF-8 multi-byte sequences; " + reading;
    return {};
}

std::string utf8Warning(const std::string& path)
{
    Utf8Watch watch;
    FileSystem& files = fileSystem();
    const FileSystem::File file = files.openForReading(path);
    if (file == FileSystem::noFile)
        return {};
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        const long long got = files.readSome(file, buffer.data(), buffer.size());
        if (got < 0) {
            watch.failed();
            break;
        }
        if (got == 0) {
            watch.end();
            break;
        }
        if (!watch.bytes(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            break;
    }
    files.close(file);
    return watch.warning(path);
}

std::string utf8Warning(const std::string& path, std::string_view content)
{
    Utf8Watch watch;
    if (!content.empty())
        watch.bytes(content);
    watch.end();
    return watch.warning(path);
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
    // The sink owns its copy of shown but refers to err, which must outlive it.
    return [shown, &err](int line, const std::string& text) {
        err << shown << ':' << line << ": warning: " << cp1252ToUtf8(text) << '\n' << std::flush;
    };
}

ScannerWarningsNamed::ScannerWarningsNamed(const std::string& path, std::ostream& err)
{
    // The replaced sink is kept for the destructor to put back, so nested objects must end in
    // reverse order.
    previous = setScannerWarningSink(namedScannerWarnings(path, err));
}

ScannerWarningsNamed::~ScannerWarningsNamed()
{
    setScannerWarningSink(std::move(previous));
}
