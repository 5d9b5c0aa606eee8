#include "interlis/textInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr char ctrlZ = 26;
}

bool TextInput::fill(std::size_t keep)
{
    if (atEnd)
        return false;
    errno = 0;
    std::size_t got = std::fread(raw + keep, 1, sizeof raw - keep, file);
    pos = 0;
    len = keep + got;
    if (got == 0) {
        if (std::ferror(file))
            errorNumber = errno ? errno : EIO;
        atEnd = true;
        return false;
    }
    return true;
}

long TextInput::read(char* buf, std::size_t max)
{
    std::size_t n = 0;
    while (n < max) {
        if (pos == len && !fill(0))
            break;
        char c = raw[pos];
        if (c == ctrlZ) {
            atEnd = true;
            pos = len = 0;
            break;
        }
        if (c == '\r') {
            if (pos + 1 == len) {
                // The CR is the last byte read: look at the next one.
                raw[0] = '\r';
                if (!fill(1)) {
                    pos = 0;
                    len = 1;
                }
            }
            if (pos + 1 < len && raw[pos + 1] == '\n') {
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
        const char* start = raw + pos;
        const void* cr = std::memchr(start, '\r', run);
        if (cr)
            run = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
        const void* z = std::memchr(start, ctrlZ, run);
        if (z)
            run = static_cast<std::size_t>(static_cast<const char*>(z) - start);
        std::memcpy(buf + n, start, run);
        n += run;
        pos += run;
    }
    if (n == 0 && errorNumber != 0)
        return -1;
    return static_cast<long>(n);
}
