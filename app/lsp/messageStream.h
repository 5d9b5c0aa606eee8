// The base protocol of the Language Server Protocol: messages framed by a
// header ("Content-Length: N", other fields ignored, each line ended by
// "\r\n"; a lone "\n" is taken too) and an empty line, then N bytes of JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

class MessageReader {
public:
    // Bodies above this size are skipped unread.
    static constexpr std::size_t maxBody = std::size_t{256} << 20;

    explicit MessageReader(std::istream& in) : in(in) {}

    enum class Status { message, malformed, end };
    // The next message's body; `malformed` with the problem (English) for a
    // header without a usable Content-Length or a body too large, after
    // which reading goes on with the next header; `end` at the end of the
    // input, also within a message.
    Status next(std::string& body, std::string& problem);

private:
    bool line(std::string& text);

    std::istream& in;
};

// Writes whole messages; several threads may write at once. A stream that
// fails is left alone: the messages are lost, the server goes on.
class MessageWriter {
public:
    explicit MessageWriter(std::ostream& out) : out(out) {}
    void write(const std::string& body);
    // One message whose body is `before`, then the `size` bytes that
    // `body` writes to the stream, then `after`: a large answer is written
    // as it is made, not held.
    void write(std::string_view before, std::size_t size, const std::function<void(std::ostream&)>& body,
               std::string_view after);

private:
    std::ostream& out;
    std::mutex mutex;
};
