#include "interlis/textInput.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char ctrlZ = 26;
}

TextInput::TextInput(std::string_view all) : bytes(all)
{
    // A Ctrl-Z ends the text; nothing after it is read.
    if (all.empty())
        return;
    if (const void* z = std::memchr(all.data(), ctrlZ, all.size()))
        bytes = all.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - all.data()));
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
    return static_cast<long>(n);
}
