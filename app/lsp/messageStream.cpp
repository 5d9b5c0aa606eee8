/*
 * Frames and unframes message bodies on byte streams. next() takes header lines from line() until
 * a blank one ends the header, keeps the length it found, and reads or skips that many bytes, so
 * the stream then stands at the next header. Both write() overloads hold one mutex from the header
 * to the flush, so that messages of different threads do not interleave.
 */
#include "app/lsp/messageStream.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace {

constexpr std::size_t maxHeaderLine = 8192;

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // std::tolower is undefined for negative values other than EOF, so a byte above 127 must pass
    // through unsigned char first.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// One header line without its line end; false at the end of the input. A
// line longer than maxHeaderLine is cut there (the rest is dropped).
bool MessageReader::line(std::string& text)
{
    text.clear();
    for (;;) {
        const int c = in.get();
        // A last line without a line end counts as the end of the input, even when `text` already
        // holds part of it.
        if (c == std::char_traits<char>::eof())
            return false;
        if (c == '\n') {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            return true;
        }
        if (text.size() < maxHeaderLine)
            text += static_cast<char>(c);
    }
}

MessageReader::Status MessageReader::next(std::string& body, std::string& problem)
{
    std::string header;
    bool haveLength = false;
    bool badLength = false;
    std::size_t length = 0;
    bool anyLine = false;
    for (;;) {
        if (!line(header))
            return Status::end;
        if (header.empty()) {
            if (!anyLine)
                continue;   // blank lines between messages
            break;
        }
        anyLine = true;
        // Bytes before a header (the rest of a message that was not framed
        // right) are dropped up to the field.
        std::string_view field = header;
        // For example, `}Content-Length: 20` loses its first byte and gives 20.
        const std::size_t known = header.find("Content-Length:");
        if (known != std::string::npos && known > 0)
            field.remove_prefix(known);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (!equalsNoCase(field.substr(0, colon), "Content-Length"))
            continue;
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        std::size_t n = 0;
        const auto [after, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The number must fill the whole value: "12x", "-5" and a number too large for size_t are
        // all refused. The loop still goes on to the blank line, so that the rest of this header
        // is not taken for the next one.
        if (error != std::errc() || after != value.data() + value.size() || value.empty()) {
            badLength = true;
            continue;
        }
        // A later usable field replaces an earlier one; badLength only chooses the text of the
        // problem when no usable length was found.
        haveLength = true;
        badLength = false;
        length = n;
    }
    if (!haveLength) {
        problem = badLength ? "a message header whose Content-Length is not a number" : "a message header without Content-Length";
        return Status::malformed;
    }
    if (length > maxBody) {
        // Skipped in pieces, never held.
        char chunk[65536];
        for (std::size_t left = length; left > 0;) {
            in.read(chunk, static_cast<std::streamsize>(std::min(left, sizeof chunk)));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            if (got == 0)
                return Status::end;
            left -= got;
        }
        problem = "a message of " + std::to_string(length) + " bytes, more than the server takes";
        return Status::malformed;
    }
    // Taken as the bytes come, a megabyte at a time: a header may promise
    // far more than follows.
    constexpr std::size_t piece = std::size_t{1} << 20;
    body.clear();
    body.reserve(std::min(length, piece));
    while (body.size() < length) {
        const std::size_t had = body.size();
        const std::size_t want = std::min(piece, length - had);
        body.resize(had + want);
        in.read(body.data() + had, static_cast<std::streamsize>(want));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // Cut back to what arrived, so that `body` does not end in the zeros that resize put
        // there. A short read means the input ended.
        body.resize(had + got);
        if (got != want)
            return Status::end;
    }
    return Status::message;
}

void MessageWriter::write(const std::string& body)
{
    const std::lock_guard<std::mutex> lock(mutex);
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
}

// `size` must be the exact number of bytes `body` writes, or the client looks for the next header
// in the wrong place. `body` runs under the lock, which is not recursive, so it must not call
// write() on this writer.
void MessageWriter::write(std::string_view before, std::size_t size, const std::function<void(std::ostream&)>& body,
                          std::string_view after)
{
    const std::lock_guard<std::mutex> lock(mutex);
    out << "Content-Length: " << before.size() + size + after.size() << "\r\n\r\n" << before;
    body(out);
    out << after;
    out.flush();
}
