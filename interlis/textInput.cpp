#include "interlis/textInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
constexpr char ctrlZ = 26;
// The owned bytes go back in steps of at least this size.
constexpr std::size_t releaseStep = std::size_t{1} << 16;
}

TextInput::TextInput(std::string_view all) : bytes(all)
{
    // A Ctrl-Z ends the text; nothing after it is read.
    if (all.empty())
        return;
    if (const void* z = std::memchr(all.data(), ctrlZ, all.size()))
        bytes = all.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - all.data()));
}

TextInput::TextInput(Owning, std::string&& all) : owned(std::move(all))
{
    bytes = owned;
    if (const void* z = owned.empty() ? nullptr : std::memchr(owned.data(), ctrlZ, owned.size()))
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - owned.data()));
}

void TextInput::releaseRead()
{
#ifndef _WIN32
    // Only whole pages inside the bytes that are read already; they are
    // never read again, and the string is only released after them.
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(owned.data());
    const std::uintptr_t from = (base + released + page - 1) & ~(page - 1);
    const std::uintptr_t to = (base + pos) & ~(page - 1);
    if (to >= from + releaseStep && madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
        released = to - base;
#endif
}

long TextInput::read(char* buf, std::size_t max)
{
    if (errorNumber != 0)
        return -1;
    const char* const data = bytes.data();
    const std::size_t len = bytes.size();
    std::size_t n = 0;
    while (n < max && pos < len) {
        if (data[pos] == '\r') {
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
    if (!owned.empty() && pos >= released + 2 * releaseStep)
        releaseRead();
    return static_cast<long>(n);
}
