/*
 * Bytes from the server collect in buffer through fill; receive cuts whole messages out of it, and
 * response and notification pick the one they want. What those two pass over goes to kept, which
 * only notification searches, so ask for responses in the order they arrive. Outgoing messages all
 * end in sendRaw. The exit status is collected once and then remembered for exitStatus and the
 * destructor.
 */
#include "lspClient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

LspClient::LspClient(const std::string& tool, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Holds for the whole test process: a write to a server that has ended then fails with an
    // error, which sendRaw handles, instead of ending the tests by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    // A file needs no reader, whereas a full stderr pipe would block the server. mkstemp writes
    // the final name into this array.
    char pattern[] = "/tmp/vantrel-lsp-stderr-XXXXXX";
    const int err = ::mkstemp(pattern);
    if (err < 0)
        throw std::runtime_error("mkstemp failed");
    errorFile = pattern;
    child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // The child must not keep in[1], or its input would not end when the client closes its side.
    // _exit(127) is reached only when execv fails, and skips the exit handlers copied from the
    // parent.
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::close(err);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err);
    // As the parent's copy of out[1] is closed, read gives 0 once the server has ended.
    input = in[1];
    output = out[0];
}

LspClient::~LspClient()
{
    // End of input comes first, so that the server can end by itself before the wait below.
    if (input >= 0)
        ::close(input);
    if (!status && child > 0) {
        if (!exitStatus(std::chrono::seconds(5))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    if (output >= 0)
        ::close(output);
    ::unlink(errorFile.c_str());
}

void LspClient::sendRaw(const std::string& bytes)
{
    // A pipe may take only part of the bytes, so the rest is written in further rounds.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(input, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;   // the server is gone; the test sees it in what it receives
        }
        done += static_cast<std::size_t>(n);
    }
}

void LspClient::send(const json& message)
{
    // The length counts UTF-8 bytes, not characters: "ä" counts as 2.
    const std::string body = message.dump();
    sendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int LspClient::request(const std::string& method, const json& params)
{
    const int id = nextId++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return id;
}

void LspClient::notify(const std::string& method, const json& params)
{
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

bool LspClient::fill(std::chrono::steady_clock::time_point until)
{
    // Less than a millisecond left counts as none; a negative time would make poll wait without
    // limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd p{output, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::read(output, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<LspClient::json> LspClient::receive(std::chrono::milliseconds timeout)
{
    // One deadline for all rounds, so a message arriving in pieces does not extend the wait.
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::string header = buffer.substr(0, end);
            const std::string field = "Content-Length: ";
            if (header.compare(0, field.size(), field) != 0)
                throw std::runtime_error("a header without Content-Length: " + header);
            const std::size_t length = std::stoul(header.substr(field.size()));
            // For "Content-Length: 2" end is 17, the body starts at 21, and 23 bytes must be
            // there.
            if (buffer.size() >= end + 4 + length) {
                // A body that is not JSON throws before the erase, so its bytes stay in unread().
                json message = json::parse(buffer.substr(end + 4, length));
                buffer.erase(0, end + 4 + length);
                return message;
            }
        }
        // The buffer is searched first, so a message already there is given even when no time is
        // left.
        if (!fill(until))
            return std::nullopt;
    }
}

LspClient::json LspClient::response(int id, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        std::optional<json> message = receive(left);
        if (!message)
            throw std::runtime_error("no response to request " + std::to_string(id));
        // A request from the server may carry the same id; its method tells it from a response.
        if (message->contains("id") && (*message)["id"] == id && !message->contains("method"))
            return std::move(*message);   // not copied: an answer may nest deep
        kept.push_back(std::move(*message));
    }
}

std::optional<LspClient::json> LspClient::notification(const std::string& method, std::chrono::milliseconds timeout)
{
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        // Responses have no method and give "", so they stay in kept.
        if (it->value("method", "") == method) {
            json message = std::move(*it);
            kept.erase(it);
            return message;
        }
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        std::optional<json> message = receive(left);
        if (!message)
            return std::nullopt;
        if (message->value("method", "") == method)
            return message;
        kept.push_back(std::move(*message));
    }
}

LspClient::json LspClient::initialize(const json& capabilities)
{
    json answer = call("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
    notify("initialized", json::object());
    // On an answer without a result, [] adds a null member, which is returned.
    return answer["result"];
}

void LspClient::open(const std::string& uri, const std::string& text, int version)
{
    notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "interlis1"}, {"version", version}, {"text", text}}}});
}

void LspClient::closeInput()
{
    if (input >= 0)
        ::close(input);
    // Keeps the destructor from closing a number the system may have given out again.
    input = -1;
}

std::optional<int> LspClient::exitStatus(std::chrono::milliseconds timeout)
{
    // waitpid can collect an ended child only once, so later calls need the saved value.
    if (status)
        return status;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        int raw = 0;
        const pid_t done = ::waitpid(child, &raw, WNOHANG);
        if (done == child) {
            // Exit code 3 gives 3; an end by SIGKILL (9) gives 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

std::string LspClient::errors() const
{
    std::ifstream in(errorFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
