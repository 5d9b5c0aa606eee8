#include "interlis/textInput.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char ctrlZ = 26;
}

long TextInput::read(char* buf, std::size_t max)
{
    if (errorNumber != 0)
        return -1;
    const char* const data = bytes.data();
    const std::size_t len = atEnd ? pos : bytes.size();
    std::size_t n = 0;
    while (n < max && pos < len) {
        const char c = data[pos];
        if (c == ctrlZ) {
            atEnd = true;
            break;
        }
        if (c == '\r') {
            if (pos + 1 < len && data[pos + 1] == '\n') {
                buf[n++] = '\n';
                pos += 2;
            } else {
                buf[n++] = '\r';
                ++pos;
            }
            continue;
        }
        // Copy the run up to the next CR or Ctrl-Z in one go.
        std::size_t run = std::min(len - pos, max - n);
        const char* start = data + pos;
        if (const void* cr = std::memchr(start, '\r', run))
            run = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        if (const void* z = std::memchr(start, ctrlZ, run))
            run = static_cast<std::size_t>(static_cast<const char*>(z) - start);
        std::memcpy(buf + n, start, run);
        n += run;
        pos += run;
    }
    return static_cast<long>(n);
}
