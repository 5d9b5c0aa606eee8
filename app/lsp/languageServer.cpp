/*
 * Runs a language server for editors that speaks JSON-RPC over a pair of streams, one message at a
 * time. Server::run() takes a body from the reader, refuses what nests too deep or is no JSON, and
 * gives the rest to handle(), which separates notifications from requests. Notifications change
 * the table of open documents and tell the diagnostic scheduler; requests read an analysis of the
 * current text and answer through the features functions. Both depend on two flags: the work
 * starts with "initialize", which creates the scheduler, and stops with "shutdown", which destroys
 * it. The loop ends at "exit" or at the end of the input.
 */
#include "app/lsp/languageServer.h"

#include "app/lsp/diagnosticScheduler.h"
#include "app/lsp/diagramCommand.h"
#include "app/lsp/documentAnalysis.h"
#include "app/lsp/languageFeatures.h"
#include "app/lsp/messageStream.h"
#include "app/lsp/textDocument.h"

#include "basics/encoding.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using nlohmann::json;

namespace {

// The error codes of JSON-RPC and of the protocol.
enum ErrorCode {
    parseError = -32700,
    // Besides messages of the wrong shape, this answers nesting that is too deep, a second
    // "initialize" and requests after "shutdown".
    invalidRequest = -32600,
    methodNotFound = -32601,
    // Also the answer when a JSON access throws in request(), since a missing or mistyped member
    // shows itself that way, and for an unknown command.
    invalidParams = -32602,
    internalError = -32603,
    serverNotInitialized = -32002,
    // For a well-formed request that can't be carried out: a refused new name, or diagrams that
    // could not be drawn.
    requestFailed = -32803,
};

// An answer that is an error.
struct RequestError {
    int code;
    std::string message;
};

// The deepest nesting of arrays and objects a message may have. The
// protocol's messages nest a few levels; the JSON library copies and
// compares values with a call per level, so a message of a million "["
// would end the server for want of stack.
constexpr int maxNesting = 512;

// Scans the raw bytes once, without recursion, so that run() can refuse a body before any JSON
// value is built from it. Depth 512 passes; the bracket that would make it 513 ends the scan.
bool nestsTooDeep(std::string_view body)
{
    int depth = 0;
    // Brackets within strings are text and don't count: {"text":"[[["} has depth 1, though a
    // document's source may hold thousands of them.
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Without this the scan would take the rest of the string for structure.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            // Stray closers can take the depth below zero, but a JSON parser stops at the first of
            // them, so the count is exact for every text it accepts.
            --depth;
        }
    }
    return false;
}

std::string dump(const json& j)
{
    // Compact output with UTF-8 left unescaped. Bytes that are not valid UTF-8 become the
    // replacement character; the library's default would throw here, in the middle of answering.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // The caller tests for this value before it calculates with the digits.
    return -1;
}

// The path of a file: URI (UTF-8), or "" for any other URI.
std::string pathOf(const std::string& uri)
{
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string path;
    for (std::size_t i = scheme.size(); i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 && hexValue(uri[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    if (path.empty() || path[0] != '/')
        return {};   // a host other than the local one
    return path;
}

// An open document. With a file path that has a Windows-1252 form, name and diskFile are both that
// path; otherwise diskFile is empty and name is made from the URI or is "document".
struct Document {
    std::string uri;
    std::string name;       // for the reader's messages (Windows-1252)
    std::string diskFile;   // Windows-1252, or ""
    TextDocument text;
    // Null until a request needs it and again after each change. It is to be read through
    // analysisOf(), which compares versions and renews it.
    std::shared_ptr<const DocumentAnalysis> analysis;
};

// Holds the state of one session. The scheduler exists only from "initialize" to "shutdown";
// notification() and request() use it without a test for null, because handle() lets them run only
// between the two.
class Server {
public:
    Server(std::ostream& out, std::ostream& err, const LanguageServerOptions& options)
        : writer(out), err(err), options(options)
    {
    }

    // The scheduler's callback captures this object and writes through writer, so the scheduler
    // has to go while the other members still exist.
    ~Server() { scheduler.reset(); }

    // Returns the exit status: 0 if the input ends after "shutdown", 1 if it ends without it. A
    // bad message is logged or answered and the loop goes on with the next one.
    int run(MessageReader& reader)
    {
        std::string body, problem;
        for (;;) {
            const MessageReader::Status status = reader.next(body, problem);
            if (status == MessageReader::Status::end)
                return shutdownRequested ? 0 : 1;
            if (status == MessageReader::Status::malformed) {
                log("vantrel lsp: skipped " + problem);
                continue;
            }
            if (nestsTooDeep(body)) {
                // The id is null, as it is for a body that is not JSON: nothing has been parsed
                // from which the request's own id could be taken.
                respondError(nullptr, {invalidRequest, "the message nests deeper than " + std::to_string(maxNesting) + " levels"});
                continue;
            }
            // With exceptions turned off, a syntax error comes back as a discarded value, which
            // the next test catches.
            json message = json::parse(body, nullptr, false);
            if (message.is_discarded()) {
                respondError(nullptr, {parseError, "the message is not JSON"});
                continue;
            }
            if (std::optional<int> status = handle(message))
                return *status;
            // The body of a large message (a whole document) is not kept
            // for the next one.
            if (body.capacity() > (std::size_t{1} << 20))
                std::string().swap(body);
        }
    }

private:
    void log(const std::string& line)
    {
        err << line << '\n';
        err.flush();
    }

    void send(const json& message) { writer.write(dump(message)); }

    void respond(const json& id, json result)
    {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }

    // An answer whose result, of `size` bytes of JSON text, `result` writes.
    void respondWritten(const json& id, std::size_t size, const std::function<void(std::ostream&)>& result)
    {
        // The size must be exactly the number of bytes that the callback writes, because the
        // length of the message is settled before its content is produced. The fixed text around
        // the result is put together here by hand, so it has to remain valid JSON.
        writer.write("{\"jsonrpc\":\"2.0\",\"id\":" + dump(id) + ",\"result\":", size, result, "}");
    }

    void respondError(const json& id, const RequestError& error)
    {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", error.code}, {"message", error.message}}}});
    }

    void notify(const std::string& method, json params)
    {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // The exit status once the server is to end.
    std::optional<int> handle(const json& message)
    {
        // What has no method name is either a response, which is dropped, or an error. The error
        // repeats the id when it is an integer or a string, so that the client can match it, and
        // has a null id otherwise.
        if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
            // A response to the server (it sends no requests) is ignored.
            if (message.is_object() && message.contains("id") && (message.contains("result") || message.contains("error")))
                return std::nullopt;
            const json id = message.is_object() && message.contains("id") &&
                                    (message["id"].is_number_integer() || message["id"].is_string())
                                ? message["id"]
                                : json(nullptr);
            respondError(id, {invalidRequest, "the message is no request and no notification"});
            return std::nullopt;
        }
        const std::string method = message["method"];
        // Absent parameters become an empty object, so at() throws for the missing member and the
        // client gets invalidParams.
        const json params = message.contains("params") ? message["params"] : json::object();
        if (!message.contains("id")) {
            // Tested before the state, so that "exit" ends the server even when it was never
            // initialized. The status is 0 only after "shutdown".
            if (method == "exit")
                return shutdownRequested ? 0 : 1;
            if (initialized && !shutdownRequested) {
                // A notification has no answer in JSON-RPC, so its errors go to the log and the
                // server keeps running.
                try {
                    notification(method, params);
                } catch (const RequestError& e) {
                    log("vantrel lsp: " + method + ": " + e.message);
                } catch (const std::exception& e) {
                    log("vantrel lsp: " + method + ": " + e.what());
                }
            }
            return std::nullopt;
        }
        const json& id = message["id"];
        // A message with an id of null, a fraction or an object gets an error with a null id; it
        // is not treated as a notification.
        if (!id.is_number_integer() && !id.is_string()) {
            respondError(nullptr, {invalidRequest, "the id of a request is a number or a string"});
            return std::nullopt;
        }
        if (!initialized) {
            if (method == "initialize")
                initialize(id, params);
            else
                respondError(id, {serverNotInitialized, "the server is not initialized"});
            return std::nullopt;
        }
        if (shutdownRequested) {
            respondError(id, {invalidRequest, "the server is shut down"});
            return std::nullopt;
        }
        // RequestError is no std::exception and needs its own handler. json::exception is one, so
        // it must be caught before the general case, or misfit parameters would be reported as
        // internal errors.
        try {
            request(id, method, params);
        } catch (const RequestError& e) {
            respondError(id, e);
        } catch (const json::exception& e) {
            respondError(id, {invalidParams, std::string("the parameters do not fit ") + method + ": " + e.what()});
        } catch (const std::exception& e) {
            respondError(id, {internalError, e.what()});
        }
        return std::nullopt;
    }

    void initialize(const json& id, const json& params)
    {
        encoding = PositionEncoding::utf16;
        markdown = false;
        if (params.is_object()) {
            // handle() calls this function outside its try block, so each level is tested for its
            // type before it is read: value() throws on anything but an object. Capabilities of an
            // unexpected shape leave the defaults in place.
            const json capabilities = params.value("capabilities", json::object());
            const json general = capabilities.is_object() ? capabilities.value("general", json::object()) : json::object();
            // UTF-8 is taken wherever it stands in the client's list: ["utf-16", "utf-8"] gives
            // utf8. Without it the encoding stays UTF-16, the protocol's default.
            if (general.is_object() && general.contains("positionEncodings") && general["positionEncodings"].is_array())
                for (const json& e : general["positionEncodings"])
                    if (e == "utf-8")
                        encoding = PositionEncoding::utf8;
            const json* formats = nullptr;
            if (capabilities.is_object() && capabilities.contains("textDocument") &&
                capabilities["textDocument"].is_object() && capabilities["textDocument"].contains("hover") &&
                capabilities["textDocument"]["hover"].is_object() &&
                capabilities["textDocument"]["hover"].contains("contentFormat"))
                formats = &capabilities["textDocument"]["hover"]["contentFormat"];
            if (formats && formats->is_array())
                for (const json& f : *formats)
                    if (f == "markdown")
                        markdown = true;
        }
        initialized = true;
        // The encoding is handed over here, so it has to be settled before. The ranges of the
        // diagnostics then count characters as the answers to requests do.
        scheduler = std::make_unique<DiagnosticScheduler>(
            [this](const std::string& uri, int version, const std::vector<DocumentDiagnostic>& diagnostics) {
                publish(uri, version, diagnostics);
            },
            encoding, options.debounce);
        // The client sends only what is announced here, so this list has to agree with request()
        // and notification(). The 2 under "change" asks for incremental changes, which the branch
        // for didChange applies by range.
        json capabilities = {
            {"positionEncoding", encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"documentSymbolProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"hoverProvider", true},
            {"completionProvider", {{"triggerCharacters", {">", ":"}}}},
            {"renameProvider", {{"prepareProvider", true}}},
            {"foldingRangeProvider", true},
            {"semanticTokensProvider", {{"legend", features::semanticTokensLegend()}, {"full", true}}},
        };
#ifdef VANTREL_GRAPHVIZ
        // executeCommand() tests the same option, so a command that is not announced is refused as
        // well.
        if (options.diagrams)
            capabilities["executeCommandProvider"] = {{"commands", {"vantrel.diagram"}}};
#endif
        respond(id, {{"capabilities", capabilities}, {"serverInfo", {{"name", "vantrel"}, {"version", options.version}}}});
    }

    void publish(const std::string& uri, int version, const std::vector<DocumentDiagnostic>& diagnostics)
    {
        json list = json::array();
        for (const DocumentDiagnostic& d : diagnostics)
            list.push_back({{"range",
                             {{"start", {{"line", d.range.start.line}, {"character", d.range.start.character}}},
                              {"end", {{"line", d.range.end.line}, {"character", d.range.end.character}}}}},
                            {"severity", static_cast<int>(d.severity)},
                            {"source", "vantrel"},
                            {"message", d.message}});
        json params = {{"uri", uri}, {"diagnostics", list}};
        // A negative version means none, and the member is left out. didClose passes -1, having no
        // current version to name.
        if (version >= 0)
            params["version"] = version;
        notify("textDocument/publishDiagnostics", std::move(params));
    }

    DiagnosticScheduler::Version versionOf(const Document& d) const
    {
        return {d.name, d.diskFile, d.text.version(), d.text.snapshot()};
    }

    void notification(const std::string& method, const json& params)
    {
        // Methods other than these three are ignored without a log entry.
        if (method == "textDocument/didOpen") {
            const json& item = params.at("textDocument");
            const std::string uri = item.at("uri");
            const std::string path = pathOf(uri);
            std::string core;
            // The converted path counts only if the whole of it has a Windows-1252 form. If not,
            // the document is still analyzed, but has no file on disk as far as the scheduler and
            // the diagrams are concerned.
            const bool hasPath = !path.empty() && utf8ToCp1252(path, core);
            Document d{uri, hasPath ? core : cp1252Name(uri), hasPath ? core : std::string(),
                       TextDocument(item.at("text").get<std::string>(), versionIn(item, 0)), nullptr};
            // A second didOpen for the same URI replaces the text and drops the old analysis with
            // it.
            const auto [at, added] = documents.insert_or_assign(uri, std::move(d));
            scheduler->changed(uri, versionOf(at->second), true);
            (void)added;
        } else if (method == "textDocument/didChange") {
            const std::string uri = params.at("textDocument").at("uri");
            const auto found = documents.find(uri);
            if (found == documents.end()) {
                log("vantrel lsp: a change of " + uri + ", which is not open");
                return;
            }
            Document& d = found->second;
            // Without a version from the client the number goes up by one, so that analysisOf()
            // can tell the new text from the old.
            const int version = versionIn(params["textDocument"], d.text.version() + 1);
            // The changes build on each other: the range of the second refers to the text as the
            // first has left it, so their order must be kept. A change without a range replaces
            // the whole text.
            for (const json& change : params.at("contentChanges")) {
                if (change.contains("range")) {
                    const json& r = change["range"];
                    d.text.replace(positionOf(r.at("start")), positionOf(r.at("end")), change.at("text").get<std::string>(),
                                   encoding, version);
                } else {
                    d.text.replaceAll(change.at("text").get<std::string>(), version);
                }
            }
            // Gives up this document's hold on the analysis of the earlier text; the next request
            // gets another through analysisOf().
            d.analysis.reset();
            scheduler->changed(uri, versionOf(d), false);
        } else if (method == "textDocument/didClose") {
            const std::string uri = params.at("textDocument").at("uri");
            if (documents.erase(uri) == 0)
                return;
            scheduler->closed(uri);
            // The empty list makes the client remove the diagnostics it still shows for the
            // document.
            publish(uri, -1, {});
        }
    }

    static std::string cp1252Name(const std::string& uri)
    {
        std::string core;
        return utf8ToCp1252(uri, core) ? core : std::string("document");
    }

    // A whole number of the parameters, held to [low, high]; one that is no
    // whole number (a fraction, a text) is refused.
    static long long wholeNumber(const json& v, long long low, long long high)
    {
        // Unsigned values are compared in their own type first: 9223372036854775808 read as long
        // long would turn negative and be held to low instead of high. They are not compared with
        // low, which works because both callers give a low of zero or less and a high that is
        // positive.
        if (v.is_number_unsigned())
            return v.get<unsigned long long>() > static_cast<unsigned long long>(high) ? high : v.get<long long>();
        if (!v.is_number_integer())
            throw RequestError{invalidParams, "a position or version that is not a whole number"};
        const long long n = v.get<long long>();
        return n < low ? low : n > high ? high : n;
    }

    // The version of a text document item; `otherwise` where it has none.
    static int versionIn(const json& item, int otherwise)
    {
        if (!item.is_object() || !item.contains("version") || item["version"].is_null())
            return otherwise;
        return static_cast<int>(wholeNumber(item["version"], INT32_MIN, INT32_MAX));
    }

    static Position positionOf(const json& p)
    {
        // A line of 5000000000 becomes 4294967295 and one of -3 becomes 0, so the casts lose
        // nothing. Whether such a position exists in the text is not decided here.
        return {static_cast<uint32_t>(wholeNumber(p.at("line"), 0, UINT32_MAX)),
                static_cast<uint32_t>(wholeNumber(p.at("character"), 0, UINT32_MAX))};
    }

    // The analysis of the document's current version; null for a document that is not open.
    std::shared_ptr<const DocumentAnalysis> analysisOf(const std::string& uri)
    {
        const auto found = documents.find(uri);
        if (found == documents.end())
            return nullptr;
        Document& d = found->second;
        // Tries three sources in turn: the analysis kept with the document, the scheduler's for
        // the same version, and one made here while the client waits. The result is kept, so
        // further requests on an unchanged text reuse it.
        if (!d.analysis || d.analysis->version != d.text.version()) {
            d.analysis = scheduler->analysis(uri, d.text.version());
            if (!d.analysis)
                d.analysis = std::make_shared<const DocumentAnalysis>(d.text.snapshot(), d.text.version());
        }
        return d.analysis;
    }

    void request(const json& id, const std::string& method, const json& params)
    {
        if (method == "initialize")
            throw RequestError{invalidRequest, "the server is initialized already"};
        if (method == "shutdown") {
            // After this handle() refuses requests and drops notifications other than "exit", so
            // nothing reaches the scheduler pointer that the next line empties.
            shutdownRequested = true;
            scheduler.reset();
            respond(id, nullptr);
            return;
        }
        if (method == "workspace/executeCommand") {
            respond(id, executeCommand(params));
            return;
        }
        static const char* const onDocuments[] = {
            "textDocument/documentSymbol", "textDocument/definition",     "textDocument/references",
            "textDocument/hover",          "textDocument/completion",     "textDocument/prepareRename",
            "textDocument/rename",         "textDocument/foldingRange",   "textDocument/semanticTokens/full"};
        bool known = false;
        for (const char* m : onDocuments)
            known = known || method == m;
        // The name is checked before the parameters are read, so an unknown method gets
        // methodNotFound even when it carries no textDocument.
        if (!known)
            throw RequestError{methodNotFound, "no method " + method};
        const std::string uri = params.at("textDocument").at("uri");
        const std::shared_ptr<const DocumentAnalysis> a = analysisOf(uri);
        if (!a) {
            // A document that is not open has nothing to show.
            respond(id, nullptr);
            return;
        }
        if (method == "textDocument/documentSymbol") {
            scheduler->outlinesWanted();
            // The size and the writing must use the same analysis and the same encoding, since the
            // characters of the ranges, and so their number of digits, can differ between
            // encodings.
            respondWritten(id, a->symbolsSize(encoding),
                           [&](std::ostream& out) { features::writeDocumentSymbols(out, *a, encoding); });
        } else if (method == "textDocument/foldingRange") {
            respond(id, features::foldingRanges(*a));
        } else if (method == "textDocument/semanticTokens/full") {
            respond(id, features::semanticTokens(*a, encoding));
        } else {
            // The remaining methods all carry a position, which is turned into an index of the
            // analyzed text, not of the document's, so that it fits the analysis it is used with.
            const uint32_t index = a->text.index(positionOf(params.at("position")), encoding);
            if (method == "textDocument/definition")
                respond(id, features::definition(*a, index, uri, encoding));
            else if (method == "textDocument/references") {
                // A request without a context gets the definition among the uses.
                bool withDefinition = true;
                if (params.contains("context") && params["context"].is_object())
                    withDefinition = params["context"].value("includeDeclaration", true);
                respond(id, features::references(*a, index, withDefinition, uri, encoding));
            } else if (method == "textDocument/hover")
                respond(id, features::hover(*a, index, markdown, encoding));
            else if (method == "textDocument/completion")
                respond(id, features::completion(*a, index));
            else if (method == "textDocument/prepareRename")
                respond(id, features::prepareRename(*a, index, encoding));
            else {
                // This last branch is rename only because the list above admits no other method. A
                // name added there needs a branch of its own, or it would end up here. A null edit
                // without a refusal is sent as a null result.
                std::string refusal;
                json edit = features::rename(*a, index, params.at("newName").get<std::string>(), uri, encoding, refusal);
                if (!refusal.empty())
                    throw RequestError{requestFailed, refusal};
                respond(id, std::move(edit));
            }
        }
    }

    json executeCommand(const json& params)
    {
        const std::string command = params.at("command");
#ifdef VANTREL_GRAPHVIZ
        if (command == "vantrel.diagram" && options.diagrams) {
            const json arguments = params.value("arguments", json::array());
            std::string uri, folder;
            // Two forms are accepted: ["uri", "folder"] and [{"uri": ..., "folder": ...}]. A
            // string as second argument also overrides the folder of the object.
            if (arguments.is_array() && !arguments.empty()) {
                if (arguments[0].is_string())
                    uri = arguments[0];
                else if (arguments[0].is_object()) {
                    uri = arguments[0].value("uri", "");
                    folder = arguments[0].value("folder", "");
                }
                if (arguments.size() > 1 && arguments[1].is_string())
                    folder = arguments[1];
            }
            const auto found = documents.find(uri);
            if (found == documents.end())
                throw RequestError{invalidParams, "vantrel.diagram: \"" + uri + "\" is not an open document"};
            const Document& d = found->second;
            // The folder may be a file: URI or a plain path; pathOf() gives "" for the latter,
            // which is then used as it stands.
            if (!pathOf(folder).empty())
                folder = pathOf(folder);
            std::string coreFolder;
            if (folder.empty()) {
                const std::string path = pathOf(uri);
                if (path.empty())
                    throw RequestError{invalidParams, "vantrel.diagram: " + uri + " is no file; give a folder"};
                // Without a folder the pictures go beside the model: "/a/b.ili" gives
                // "/a/diagrams". The path starts with "/", so a last slash is always found.
                folder = path.substr(0, path.find_last_of('/')) + "/diagrams";
            }
            if (!utf8ToCp1252(folder, coreFolder))
                throw RequestError{requestFailed, "vantrel.diagram: the folder " + folder + " has no Windows-1252 form"};
            // The part after the last slash. In a name without one, find_last_of() gives npos, and
            // npos + 1 is 0, so the whole name is taken.
            std::string fileName = d.name.substr(d.name.find_last_of('/') + 1);
            if (fileName.empty() || d.diskFile.empty())
                fileName = "document.ili";
            const std::shared_ptr<const DocumentAnalysis> a = analysisOf(uri);
            std::vector<std::string> pictures;
            std::string problem;
            if (!drawDiagrams(std::string(a->text.bytes()), fileName, coreFolder, pictures, problem))
                throw RequestError{requestFailed, "vantrel.diagram: " + problem};
            return pictures;
        }
#endif
        throw RequestError{invalidParams, "no command " + command};
    }

    MessageWriter writer;
    // Held by reference, as opposed to the options, which are copied: the stream has to outlive
    // the server.
    std::ostream& err;
    LanguageServerOptions options;
    bool initialized = false;
    bool shutdownRequested = false;
    PositionEncoding encoding = PositionEncoding::utf16;
    bool markdown = false;
    // Keyed by the URI exactly as the client wrote it. Two spellings of one file, such as with and
    // without an escape, are two documents.
    std::map<std::string, Document> documents;
    std::unique_ptr<DiagnosticScheduler> scheduler;
};

} // namespace

// Returns the exit status of Server::run(). The settings made before the loop, for signals and for
// memory, apply to the whole process and are not taken back on return.
int runLanguageServer(std::istream& in, std::ostream& out, std::ostream& err, const LanguageServerOptions& options)
{
    // A client that goes away ends the writes, not the server.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
    // Blocks of a megabyte and more (texts, token lists, large answers) are
    // mapped on their own, so that each goes back to the system when it is
    // freed: the memory of the server follows its open documents. (glibc
    // would otherwise raise this bound to the largest block freed and keep
    // such blocks on its heap.)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // The outline of a large model is an answer of megabytes: a pipe to the
    // client of a megabyte (the system's default bound for a pipe) lets it
    // be written while the client reads, not in pieces of the default 64
    // KiB that each wait for the client. Nothing happens when the output is
    // no pipe.
    if (&out == &std::cout)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    MessageReader reader(in);
    Server server(out, err, options);
    return server.run(reader);
}
