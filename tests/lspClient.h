// A language client for the tests: starts `vantrel lsp` as a child process
// and speaks JSON-RPC to it through its standard input and output with the
// protocol's Content-Length framing. Every wait is bounded; the child is
// killed when the client goes.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class LspClient {
public:
    using json = nlohmann::json;

    // Runs `tool lsp`, or the tool with the arguments given.
    explicit LspClient(const std::string& tool, const std::vector<std::string>& arguments = {"lsp"});
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    // Bytes as they are, and a message with its header.
    void sendRaw(const std::string& bytes);
    void send(const json& message);
    // A request with the next id; gives the id.
    int request(const std::string& method, const json& params);
    void notify(const std::string& method, const json& params);

    // The next message from the server; nullopt when none came in time or
    // the output ended.
    std::optional<json> receive(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The response to the request with this id (notifications that come
    // before it are kept for nextNotification); throws when none comes.
    json response(int id, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    json call(const std::string& method, const json& params) { return response(request(method, params)); }
    // The next notification of this method, also one received already.
    std::optional<json> notification(const std::string& method,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // initialize (with the client capabilities given) and initialized; the
    // result of initialize (null when it was refused).
    json initialize(const json& capabilities = json::object());
    void open(const std::string& uri, const std::string& text, int version = 1);

    // Closes the server's input.
    void closeInput();
    // The exit status once the server has ended; nullopt when it did not end in time.
    std::optional<int> exitStatus(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The server's process.
    pid_t process() const { return child; }
    // What the server wrote to standard error.
    std::string errors() const;

    // The output bytes received and not yet taken as messages.
    const std::string& unread() const { return buffer; }

private:
    bool fill(std::chrono::steady_clock::time_point until);

    pid_t child = -1;
    int input = -1;    // the server's standard input
    int output = -1;   // its standard output
    std::string errorFile;
    std::string buffer;
    std::deque<json> kept;
    int nextId = 1;
    std::optional<int> status;
};
