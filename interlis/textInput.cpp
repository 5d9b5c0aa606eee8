#include "interlis/textInput.h"

#include <cerrno>

long TextInput::read(char* buf, std::size_t max)
{
    constexpr char ctrlZ = 26;
    std::size_t n = 0;
    // A chunk may consist of nothing but a held-back CR; read on until some
    // text is produced or the input ends.
    while (n == 0 && !ended) {
        // Leave room for a held-back CR that turns out to stand alone.
        char* raw = buf + 1;
        errno = 0;
        std::size_t got = std::fread(raw, 1, max - 1, file);
        if (got == 0) {
            if (std::ferror(file)) {
                errorNumber = errno ? errno : EIO;
                ended = true;
                return -1;
            }
            if (pendingCR) {
                buf[n++] = '\r';
                pendingCR = false;
            }
            ended = true;
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            char c = raw[i];
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n') {
                    buf[n++] = '\n';
                    continue;
                }
                buf[n++] = '\r';
            }
            if (c == ctrlZ) {
                ended = true;
                break;
            }
            if (c == '\r')
                pendingCR = true;
            else
                buf[n++] = c;
        }
    }
    return static_cast<long>(n);
}
