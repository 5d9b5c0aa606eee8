// `vantrel lsp` through the real framing: a client of the tests
// (lspClient.h) starts the server and speaks JSON-RPC to it. Positions are
// UTF-16 code units unless the client offers UTF-8; the fixtures have
// umlauts and a character outside the Basic Multilingual Plane (U+1F600,
// two UTF-16 units, four UTF-8 bytes) before the positions asked for.
#include "lspClient.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32

namespace {

using json = nlohmann::json;

// Only a label: the text travels in the open notification, so no file has to exist at this path.
// The tests that need a real file build their own URI from a temporary directory.
const char* const uri = "file:///tmp/vantrel-lsp-fixture/Wanderwege.ili";

// U+1F600 as its four UTF-8 bytes. It is a macro so that it joins the neighbouring string literals
// at compile time, which the fixture and the expected texts rely on.
#define GRINNING "\xF0\x9F\x98\x80"

// Line 24 holds an explanation with umlauts and U+1F600 before "Laenge":
// column 63 in UTF-16, 67 in UTF-8.
const std::string fixture =
    "!! Wanderwege: Modell f\xC3\xBCr die Pr\xC3\xBC" "fung " GRINNING "\n"   // 0
    "TRANSFER Wege;\n"                                                       // 1
    "\n"
    "DOMAIN\n"                                                               // 3
    "  LKoord = COORD2 480000.000 70000.000 850000.000 310000.000;\n"        // 4
    "\n"
    "MODEL Wanderwege\n"                                                     // 6
    "\n"
    "  DOMAIN\n"                                                             // 8
    "    !! Die L\xC3\xA4nge in Metern, gem\xC3\xA4\xC3\x9F Vermessung " GRINNING "\n"   // 9
    "    Laenge = DIM1 0.0 99999.9;\n"                                       // 10
    "\n"
    "  TOPIC Netz =\n"                                                       // 12
    "\n"
    "    !! Ein Knoten des Netzes\n"                                         // 14
    "    !! mit H\xC3\xB6he " GRINNING "\n"                                  // 15
    "    TABLE Knoten =\n"                                                   // 16
    "      Name: TEXT*20;\n"                                                 // 17
    "      Lage: LKoord;\n"                                                  // 18
    "    IDENT\n"                                                            // 19
    "      Name;\n"                                                          // 20
    "    END Knoten;\n"                                                      // 21
    "\n"
    "    TABLE Strecke =\n"                                                  // 23
    "      Hinweis: TEXT*10 // Gr\xC3\xB6\xC3\x9F" "e " GRINNING " //; Art: (Weg, Pfad); Mass: Laenge;\n"   // 24
    "      Von: -> Knoten;\n"                                                // 25
    "    NO IDENT\n"                                                         // 26
    "    END Strecke;\n"                                                     // 27
    "\n"
    "  END Netz.\n"                                                          // 29
    "\n"
    "END Wanderwege.\n"                                                      // 31
    "\n"
    "FORMAT FREE;\n"
    "\n"
    "CODE\n"
    "  BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
    "  TID = ANY;\n"
    "END.\n";

// The fixture without U+1F600, which Windows-1252 cannot hold: it reads clean.
std::string withoutGrinning(std::string text)
{
    for (std::size_t at; (at = text.find(GRINNING)) != std::string::npos;)
        text.replace(at, 4, "x");
    return text;
}

// Lines and characters count from 0. The values go out unchecked, so a test can also send negative
// ones on purpose.
json position(int line, int character)
{
    return {{"line", line}, {"character", character}};
}

// A range within one line whose end is exclusive: range(16, 10, 16) covers the six letters of
// "Knoten". Ranges over several lines are put together from two position() calls where they are
// needed.
json range(int line, int from, int to)
{
    return {{"start", position(line, from)}, {"end", position(line, to)}};
}

// The parameters shared by the requests that ask about one place: hover, definition, completion
// and prepareRename. Requests that need more, such as a new name, spell out their own object.
json at(int line, int character)
{
    return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

// The form in which definition and references answer, so a test can compare whole results, URI
// included, with one equality.
json location(int line, int from, int to)
{
    return {{"uri", uri}, {"range", range(line, from, to)}};
}

std::string vantrel()
{
    return VANTREL_CLI;
}

// A client with the server initialised (UTF-16 positions).
struct Started {
    // Building the client already starts the server, and the constructor then completes the
    // handshake, so each Started is a process of its own. Tests that need a server before
    // initialize use LspClient directly.
    LspClient client{vantrel()};
    json capabilities;
    explicit Started(const json& offered = json::object()) { capabilities = client.initialize(offered)["capabilities"]; }
};

// The diagnostics published next for the URI.
json diagnosticsOf(LspClient& client, const std::string& forUri = uri)
{
    for (;;) {
        std::optional<json> published = client.notification("textDocument/publishDiagnostics");
        // Running out of messages throws, which ends the test as a failure. Without this the loop
        // would have no way out when the server publishes nothing for the URI.
        if (!published)
            throw std::runtime_error("no diagnostics published");
        if ((*published)["params"]["uri"] == forUri)
            return (*published)["params"];
    }
}

// The changes are an array of edits: one with a range replaces that stretch, one without replaces
// the whole text. The tests use both kinds.
json change(int version, const json& changes)
{
    return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}};
}

// ---------------------------------------------------------------- lifecycle

TEST(LspLifecycle, ShutdownThenExitEndsWithZeroExitAloneWithOne)
{
    {
        // The exit status tells whether shutdown came before exit: 0 if it did, 1 if it did not.
        // The blocks keep one server per case, since a server can end only once.
        Started s;
        EXPECT_EQ(s.client.call("shutdown", nullptr)["result"], nullptr);
        s.client.notify("exit", nullptr);
        EXPECT_EQ(s.client.exitStatus(), 0);
    }
    {
        Started s;
        s.client.notify("exit", nullptr);
        EXPECT_EQ(s.client.exitStatus(), 1);
    }
    {
        // The end of the input without exit, after shutdown and without.
        Started s;
        // Closing the input counts like an exit notification, so the same rule decides the status:
        // 0 after shutdown, 1 without it.
        s.client.call("shutdown", nullptr);
        s.client.closeInput();
        EXPECT_EQ(s.client.exitStatus(), 0);
        Started t;
        t.client.closeInput();
        EXPECT_EQ(t.client.exitStatus(), 1);
    }
}

TEST(LspLifecycle, InitializeAnswersTheCapabilitiesAndTheEncoding)
{
    Started plain;
    const json& c = plain.capabilities;
    EXPECT_EQ(c["positionEncoding"], "utf-16");
    // 2 is incremental synchronisation: the client may send only the changed ranges. A server that
    // announced 1 would get whole texts, and the change with a range in the diagnostics tests
    // would not fit what was agreed.
    EXPECT_EQ(c["textDocumentSync"]["change"], 2);
    EXPECT_EQ(c["textDocumentSync"]["openClose"], true);
    for (const char* provider : {"documentSymbolProvider", "definitionProvider", "referencesProvider", "hoverProvider",
                                 "foldingRangeProvider"})
        EXPECT_EQ(c[provider], true) << provider;
    // Rename is announced as an object and not as a bare true, because that is how a client learns
    // that it may ask prepareRename first.
    EXPECT_EQ(c["renameProvider"]["prepareProvider"], true);
    EXPECT_TRUE(c["semanticTokensProvider"]["legend"]["tokenTypes"].is_array());
    EXPECT_TRUE(c.contains("completionProvider"));

    // UTF-8 is taken as soon as the client lists it. A list with only UTF-32 falls back to UTF-16,
    // the encoding the protocol makes the default, so the answer has to name the choice in each
    // case.
    Started utf8(json{{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}});
    EXPECT_EQ(utf8.capabilities["positionEncoding"], "utf-8");
    Started utf32(json{{"general", {{"positionEncodings", {"utf-32"}}}}});
    EXPECT_EQ(utf32.capabilities["positionEncoding"], "utf-16");
}

TEST(LspLifecycle, RequestsBeforeInitializeAndAfterShutdownAreRefused)
{
    LspClient client(vantrel());
    // A notification before initialize is dropped: no diagnostics come for it.
    client.open(uri, "TRANSFER");
    // -32002 is the protocol's code for a server that is not initialised yet. The request is
    // refused but the server keeps running, so the initialize that follows still works.
    json early = client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(early["error"]["code"], -32002);
    client.initialize();
    // A second initialize is an invalid request (-32600) and leaves the session as it was: the
    // next request is answered normally.
    EXPECT_EQ(client.call("initialize", {{"capabilities", json::object()}})["error"]["code"], -32600);
    EXPECT_EQ(client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"], nullptr)
        << "the document opened before initialize is not open";
    client.call("shutdown", nullptr);
    // After shutdown requests are refused with -32600, yet the process waits for exit and still
    // ends with 0.
    EXPECT_EQ(client.call("textDocument/hover", at(0, 0))["error"]["code"], -32600);
    client.notify("exit", nullptr);
    EXPECT_EQ(client.exitStatus(), 0);
    // Nothing may be left over in the output. Diagnostics for the document sent before initialize
    // would show up here, even if they came late.
    EXPECT_EQ(client.unread(), "");
}

TEST(LspLifecycle, UnknownMethodsAndBadParameters)
{
    Started s;
    // -32601 is JSON-RPC's "method not found". A request must get an answer even when it is
    // unknown, while the unknown notifications below have no id and get none.
    EXPECT_EQ(s.client.call("textDocument/noSuchThing", json::object())["error"]["code"], -32601);
    // An unknown notification is ignored; the server goes on.
    s.client.notify("$/setTrace", {{"value", "off"}});
    s.client.notify("workspace/noSuchNotification", json::object());
    // -32602 is "invalid params". The first call has no textDocument at all, the second a URI that
    // is a number; both must end in an error answer and not in a failed access to the JSON.
    EXPECT_EQ(s.client.call("textDocument/hover", json::object())["error"]["code"], -32602);
    EXPECT_EQ(s.client.call("textDocument/hover", {{"textDocument", {{"uri", 7}}}})["error"]["code"], -32602);
    // Positions that are no whole numbers, or far beyond the text.
    s.client.open(uri, withoutGrinning(fixture));
    // 1e30 is a number but far beyond what an integer can hold, so it is refused before any
    // conversion, like the string "3" in the next call.
    EXPECT_EQ(s.client.call("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                   {"position", {{"line", 1e30}, {"character", 0}}}})["error"]["code"],
              -32602);
    EXPECT_EQ(s.client.call("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                   {"position", {{"line", "3"}, {"character", 0}}}})["error"]["code"],
              -32602);
    // Whole numbers outside the text are not an error: the answer is null, as for a place with
    // nothing to show.
    EXPECT_EQ(s.client.call("textDocument/hover", at(-5, -5))["result"], nullptr);
    // 1e3 is written as a floating-point number but has the whole value 1000, so it is accepted,
    // unlike 1e30 above. The character 99999999999 does not fit 32 bits and still must lead to a
    // plain null.
    EXPECT_EQ(s.client.call("textDocument/hover",
                            {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1e3}, {"character", 99999999999}}}})["result"],
              nullptr);
    // A change with a version that is no number is dropped; the document stays as it was.
    s.client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2.5e40}}},
                                               {"contentChanges", json::array({{{"text", "TRANSFER"}}})}});
    EXPECT_EQ(s.client.call("textDocument/definition", at(25, 16))["result"], location(16, 10, 16));
    // A string id is answered with that id.
    s.client.send({{"jsonrpc", "2.0"}, {"id", "abc"}, {"method", "shutdown"}});
    // The request was written out by hand to choose its id, so its answer is read directly. The id
    // must come back as the string "abc", not turned into a number or null.
    const std::optional<json> answer = s.client.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["id"], "abc");
    EXPECT_EQ((*answer)["result"], nullptr);
}

TEST(LspLifecycle, TheToolNamesTheCommandInItsHelpAndItsUsageErrors)
{
    TempDir dir("lsp");
    const CliRun help = runCliIn(dir, {"help", "lsp"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Speaks the Language Server Protocol (3.17) on standard input and output"), std::string::npos)
        << help.out;
    const CliRun all = runCliIn(dir, {"help"});
    // The spaces around the name make this match an entry in the list of commands and not some
    // longer word that contains "lsp".
    EXPECT_NE(all.out.find("  lsp "), std::string::npos) << all.out;
    // Clients that name the transport are served alike.
    LspClient stdio(vantrel(), {"lsp", "--stdio"});
    EXPECT_EQ(stdio.initialize()["capabilities"]["positionEncoding"], "utf-16");
    stdio.call("shutdown", nullptr);
    stdio.notify("exit", nullptr);
    EXPECT_EQ(stdio.exitStatus(), 0);
    const CliRun unknown = runCliIn(dir, {"bogus"});
    // A usage error ends with 2 and goes to the error stream, so it can be told from the server's
    // own status 1 for an end without shutdown.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("the commands are check, import, generate, convert, diagram, doc, lsp and help"),
              std::string::npos)
        << unknown.err;
}

// ---------------------------------------------------------------- framing

struct BadInput {
    // Besides labelling the trace, the name selects the one case that needs a different ending, so
    // the loop must be changed along with it.
    const char* name;
    // The exact bytes sent, header included, since several cases break the header itself.
    std::string bytes;
    int code;   // the error answered; 0: none, the input is skipped
    json id;    // the id answered: null where the message has none that can be read
};

TEST(LspFraming, MalformedInputIsAnsweredOrSkippedAndTheServerGoesOn)
{
    // Content-Length counts the bytes of the body, not its characters, which is what size() gives
    // for UTF-8 text. The blank line after the header is part of the frame.
    const auto framed = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // -32700 marks a body that is no JSON text, -32600 JSON that is no valid request. The id comes
    // back where it can be used, as the 3 beside the numeric method. An object is no valid id, and
    // the deeply nested message is refused with null although it carries a 5.
    const BadInput cases[] = {
        {"no Content-Length", "Content-Type: application/json\r\n\r\n", 0, nullptr},
        {"a length that is no number", "Content-Length: twelve\r\n\r\n", 0, nullptr},
        {"a negative length", "Content-Length: -5\r\n\r\n", 0, nullptr},
        {"a body that is not JSON", framed("{\"jsonrpc\": \"2.0\", \"id\": 1,"), -32700, nullptr},
        {"a body that is not UTF-8", framed("{\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":\"\xFF\"}"), -32700, nullptr},
        {"an array", framed("[1, 2]"), -32600, nullptr},
        {"a number", framed("42"), -32600, nullptr},
        {"a method that is no string", framed("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":17}"), -32600, 3},
        {"an id that is an object", framed("{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"shutdown\"}"), -32600, nullptr},
        {"a length beyond the limit", "Content-Length: 99999999999\r\n\r\n", 0, nullptr},
        // Nested a million levels deep: copying the parameters took a call per level.
        {"parameters nested too deep",
         framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"textDocument/hover\",\"params\":" + std::string(1000000, '[') +
                std::string(1000000, ']') + "}"),
         -32600, nullptr},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so what one input leaves behind in the reader cannot hide or
        // cause a failure in the next.
        Started s;
        s.client.sendRaw(c.bytes);
        if (c.code != 0) {
            const std::optional<json> answer = s.client.receive();
            ASSERT_TRUE(answer);
            EXPECT_EQ((*answer)["error"]["code"], c.code);
            EXPECT_EQ((*answer)["id"], c.id);
        }
        // With 99999999999 bytes promised, a following request would be swallowed as part of the
        // body and never answered. The case can therefore only end by closing the input, and
        // without a shutdown the status is 1.
        if (std::string(c.name) == "a length beyond the limit") {
            // The server waits for the bytes it skips; the end of the input ends it.
            s.client.closeInput();
            EXPECT_EQ(s.client.exitStatus(), 1);
            continue;
        }
        // Whatever came before, a framed request is answered.
        EXPECT_EQ(s.client.call("shutdown", nullptr)["result"], nullptr);
        s.client.notify("exit", nullptr);
        EXPECT_EQ(s.client.exitStatus(), 0);
    }
}

TEST(LspFraming, HeadersWithOtherFieldsLineFeedsAndBytesBeforeThemAreTaken)
{
    Started s;
    const std::string body = R"({"jsonrpc":"2.0","id":41,"method":"shutdown"})";
    // The length field starts in the middle of a line, after other bytes, and a further field
    // follows it. The reader must pick out the length and skip the rest, or it would lose the
    // request.
    s.client.sendRaw("garbage without a line end Content-Length: " + std::to_string(body.size()) +
                     "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body);
    EXPECT_EQ(s.client.response(41)["result"], nullptr);
    const std::string next = R"({"jsonrpc":"2.0","id":42,"method":"textDocument/hover","params":{}})";
    // The field name in lower case and bare line feeds instead of CR LF: both must be read as an
    // ordinary header.
    s.client.sendRaw("content-length: " + std::to_string(next.size()) + "\n\n" + next);
    // The parameters are empty as well, which alone would give -32602. That -32600 comes back
    // shows that the state of the session is checked before the parameters.
    EXPECT_EQ(s.client.response(42)["error"]["code"], -32600);   // shut down already
}

// The server's resident set in KiB (Linux).
long residentKiB(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A header that promises 200 MB, then a few bytes: the server took the
// whole length (zeroed) before the first byte came.
TEST(LspFraming, ALengthPromisedIsNotTakenBeforeTheBytesCome)
{
    Started s;
    const long before = residentKiB(s.client.process());
    // Stops the test when the memory could not be read (-1), since the difference below would then
    // mean nothing.
    ASSERT_GT(before, 0);
    s.client.sendRaw("Content-Length: 200000000\r\n\r\n{\"jsonrpc\"");
    long most = before;
    // Twenty samples 25 ms apart watch the server for about half a second, and the highest counts.
    // One reading could come before the server has handled the header.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        most = std::max(most, residentKiB(s.client.process()));
    }
    // The bound is 51200 KiB. The 200000000 bytes promised are about 195312 KiB, so reserving and
    // touching them up front goes well past it, while normal growth for ten bytes of body stays
    // far below.
    EXPECT_LT(most - before, 50 * 1024);
    s.client.closeInput();
    EXPECT_EQ(s.client.exitStatus(), 1);
}

TEST(LspFraming, InputCutInTheMiddleOfAMessageEndsTheServer)
{
    Started s;
    // Ten of the hundred promised bytes arrive. The reader must notice the end of the input while
    // it waits for the other ninety; otherwise the process would hang and never give a status.
    s.client.sendRaw("Content-Length: 100\r\n\r\n{\"jsonrpc\"");
    s.client.closeInput();
    EXPECT_EQ(s.client.exitStatus(), 1);
}

// ---------------------------------------------------------------- diagnostics

TEST(LspDiagnostics, AnErrorIsPublishedAtItsLineAndGoesWhenTheTextIsMended)
{
    Started s;
    std::string broken = withoutGrinning(fixture);
    broken.replace(broken.find("Name: TEXT*20;"), 14, "Name: TEXT*20");   // line 17: no ";"
    s.client.open(uri, broken, 1);
    json published = diagnosticsOf(s.client);
    EXPECT_EQ(published["version"], 1);
    ASSERT_GE(published["diagnostics"].size(), 1u);
    // Refers into published, so it must not be used after published is assigned again further
    // down.
    const json& first = published["diagnostics"][0];
    EXPECT_EQ(first["source"], "vantrel");
    EXPECT_EQ(first["severity"], 1);
    EXPECT_EQ(first["message"], "parse error");
    // The reader stops at the next token, on line 18; the range is the line's text.
    EXPECT_EQ(first["range"], range(18, 6, 19));

    // An incremental change puts the ";" back.
    s.client.notify("textDocument/didChange",
                    change(2, json::array({{{"range", range(17, 19, 19)}, {"text", ";"}}})));
    published = diagnosticsOf(s.client);
    EXPECT_EQ(published["version"], 2);
    // An empty list must really be sent. The client keeps the last list it got, so silence would
    // leave the old error on the screen.
    EXPECT_EQ(published["diagnostics"], json::array());
}

TEST(LspDiagnostics, StrictFindingsStrayCharactersAndCharactersWithoutWindows1252)
{
    Started s;
    std::string text = fixture;
    // Both edits stay within their lines, so the line numbers of the fixture hold for the rest of
    // the test. The table name and its END name now differ, which is reported as an error and not
    // as a warning.
    text.replace(text.find("END Knoten;"), 11, "END Knote;");   // line 21: the strict check's finding
    text.replace(text.find("      Lage"), 6, "    ? Lage");       // line 18: a stray character at 4
    s.client.open(uri, text);
    const json diagnostics = diagnosticsOf(s.client)["diagnostics"];
    std::vector<json> found;
    for (const json& d : diagnostics)
        found.push_back({{"range", d["range"]}, {"severity", d["severity"]}});
    // U+1F600 is one character at its place: two UTF-16 units.
    EXPECT_EQ(diagnostics[0]["range"], range(0, 38, 40));
    EXPECT_EQ(diagnostics[0]["severity"], 2);
    EXPECT_EQ(diagnostics[0]["message"],
              "the character U+1F600 has no Windows-1252 form, in which INTERLIS 1 files are read; it reads as \"?\"");
    // Each finding is put into one of three groups. The stray character is recognised by its
    // message first, because it has the same severity 2 as the characters without a Windows-1252
    // form, which are what is left for the last branch.
    std::size_t stray = 0, strict = 0, notHeld = 0;
    for (const json& d : diagnostics) {
        if (d["message"] == "unzulaessige Zeichen") {
            ++stray;
            EXPECT_EQ(d["range"], range(18, 4, 5));
            EXPECT_EQ(d["severity"], 2);
        } else if (d["severity"] == 1) {
            ++strict;
            EXPECT_EQ(d["range"]["start"]["line"], 21);
            EXPECT_NE(d["message"].get<std::string>().find("Knote"), std::string::npos) << d.dump();
        } else {
            ++notHeld;
        }
    }
    EXPECT_EQ(stray, 1u);
    EXPECT_EQ(strict, 1u);
    EXPECT_EQ(notHeld, 4u);   // U+1F600 on lines 0, 9, 15 and 24
}

TEST(LspDiagnostics, AModelErrorWithoutALineStandsAtTheNameThatIsNotDefined)
{
    // The reader names the domain where no DOMAIN section is in scope, and
    // names none where one is.
    const std::string small = "TRANSFER T;\nMODEL M\nTOPIC A =\nTABLE X =\n  a: TEXT*3; b: Undef;\nNO IDENT\nEND X;\n"
                              "END A.\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
                              "TID = ANY;\nEND.\n";
    std::string large = withoutGrinning(fixture);
    // The new name is as long as the old one, so no column moves. The message for this text does
    // not say which name is meant, so the range is the only thing that leads to it.
    large.replace(large.find("Mass: Laenge;"), 13, "Mass: Laenga;");
    const struct {
        std::string text;
        const char* message;
        json range;
    } cases[] = {
        {small, "Wertebereich <Undef> nicht definiert", range(4, 16, 21)},
        // Line 24 without U+1F600 ("x" instead): "Laenga" at 62.
        {large, "no wertebereichdef with this key found", range(24, 62, 68)},
    };
    for (const auto& c : cases) {
        Started s;
        s.client.open(uri, c.text);
        const json diagnostics = diagnosticsOf(s.client)["diagnostics"];
        // Exactly one finding: the error must be moved to the name, not reported a second time
        // somewhere else.
        ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
        EXPECT_EQ(diagnostics[0]["message"], c.message);
        EXPECT_EQ(diagnostics[0]["range"], c.range);
    }
}

TEST(LspDiagnostics, PositionsInUtf8WhenTheClientOffersThem)
{
    Started s(json{{"general", {{"positionEncodings", {"utf-8"}}}}});
    std::string text = fixture;
    text.replace(text.find("Mass: Laenge;"), 13, "Mass: Laenga;");
    s.client.open(uri, text);
    const json diagnostics = diagnosticsOf(s.client)["diagnostics"];
    EXPECT_EQ(diagnostics[0]["range"], range(0, 40, 44));   // two umlauts of two bytes; U+1F600: four
    // Guards against a loop that finds nothing: without the flag the test would pass even if the
    // message never came.
    bool named = false;
    for (const json& d : diagnostics)
        if (d["message"] == "no wertebereichdef with this key found") {
            named = true;
            // The same word as at 63 in UTF-16. The two letters outside ASCII before it take one
            // byte more each and U+1F600 takes four bytes instead of two units, which makes 63 + 2
            // + 2 = 67.
            EXPECT_EQ(d["range"], range(24, 67, 73));
        }
    EXPECT_TRUE(named);
    // And in UTF-8 positions the definition is found from there.
    EXPECT_EQ(s.client.call("textDocument/definition", at(24, 69))["result"], nullptr);
}

TEST(LspDiagnostics, CrLfLineEndsAndAFileSavedAsUtf8)
{
    TempDir dir("lsp");
    std::string crlf;
    for (char c : withoutGrinning(fixture)) {
        // The carriage return goes before each line feed. It must not count as a character of the
        // line: the ranges expected below end at 19, as they do with plain line feeds.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // The file on disk holds UTF-8: the reader would read it as Windows-1252.
    const std::string path = dir.write("Wanderwege.ili", withoutGrinning(fixture));
    const std::string fileUri = "file://" + path;
    Started s;
    crlf.replace(crlf.find("Name: TEXT*20;"), 14, "Name: TEXT*20");
    s.client.open(fileUri, crlf);
    const json diagnostics = diagnosticsOf(s.client, fileUri)["diagnostics"];
    // The count is checked with ASSERT because the three entries are then read by index.
    ASSERT_EQ(diagnostics.size(), 3u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["message"],
              "the file holds UTF-8 multi-byte sequences; INTERLIS 1 files are read as Windows-1252");
    EXPECT_EQ(diagnostics[0]["severity"], 2);
    EXPECT_EQ(diagnostics[1]["range"], range(18, 6, 19));
    EXPECT_EQ(diagnostics[2]["message"], "INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xC3\xA4ndig gelesen");
    EXPECT_EQ(diagnostics[2]["range"], range(18, 6, 19));
}

TEST(LspDiagnostics, OnlyTheLastOfQuickChangesIsPublishedAndClosingClearsThem)
{
    Started s;
    const std::string clean = withoutGrinning(fixture);
    s.client.open(uri, clean, 1);
    EXPECT_EQ(diagnosticsOf(s.client)["diagnostics"], json::array());
    // Many versions at once: whatever is published is of a version that was
    // current then, and the last published is the last version's.
    for (int v = 2; v <= 40; ++v) {
        std::string text = clean;
        // Even versions are broken and odd ones clean, so the last one, 40, has findings. A result
        // left over from version 39 would be an empty list and fail the check after the loop.
        if (v % 2 == 0)
            text.replace(text.find("END Netz."), 9, "END Netz");
        // No range is given, so each change carries the whole text and does not depend on the one
        // before it.
        s.client.notify("textDocument/didChange", change(v, json::array({{{"text", text}}})));
    }
    json last;
    int previous = 1;
    for (;;) {
        last = diagnosticsOf(s.client);
        // Versions may be left out but must grow. The same version published twice, or an older
        // one after a newer one, fails here. Should 40 never come, diagnosticsOf throws and the
        // loop ends.
        EXPECT_GT(last["version"].get<int>(), previous);
        previous = last["version"];
        if (previous == 40)
            break;
    }
    EXPECT_EQ(last["diagnostics"].size(), 2u) << "version 40 lacks the \".\" after END Netz";
    s.client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    const json closed = diagnosticsOf(s.client);
    EXPECT_EQ(closed["diagnostics"], json::array());
    // After closing there is no current version that the empty list could belong to, so the field
    // is left out altogether.
    EXPECT_FALSE(closed.contains("version"));
    // A request on the closed document has nothing to answer.
    EXPECT_EQ(s.client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"], nullptr);
    EXPECT_EQ(s.client.call("textDocument/hover", at(10, 5))["result"], nullptr);
}

TEST(LspDiagnostics, DocumentsClosedWhileTheirChangesWaitAreDropped)
{
    // Each change waits for the debounce time when its document is closed:
    // the reading thread drops the change it waits for. The server ends
    // cleanly (a fault shows as a crash under the sanitizers).
    Started s;
    const std::string clean = withoutGrinning(fixture);
    for (int i = 0; i < 60; ++i) {
        // A URI for each round, so that sixty separate documents have a change waiting, and not
        // one document that is opened again and again.
        const std::string each = "file:///tmp/vantrel-lsp-fixture/d" + std::to_string(i) + ".ili";
        s.client.open(each, clean);
        // The text is longer by one line end, so the change differs from what was opened and still
        // reads clean.
        s.client.notify("textDocument/didChange", {{"textDocument", {{"uri", each}, {"version", 2}}},
                                                   {"contentChanges", json::array({{{"text", clean + "\n"}}})}});
        s.client.notify("textDocument/didClose", {{"textDocument", {{"uri", each}}}});
    }
    EXPECT_EQ(s.client.call("shutdown", nullptr)["result"], nullptr);
    s.client.notify("exit", nullptr);
    EXPECT_EQ(s.client.exitStatus(), 0) << s.client.errors();
}

TEST(LspDiagnostics, ATenMegabyteDocumentIsReadAndAnswered)
{
    std::string big = "TRANSFER Gross;\nMODEL Gross\nTOPIC T =\n";
    int tables = 0;
    // Tables are added until ten million bytes are reached, so their number depends on the digits
    // in the names. It is counted here because the line asked for below is computed from it.
    for (; big.size() < 10'000'000; ++tables)
        big += "  TABLE Tabelle" + std::to_string(tables) +
               " =\n    Name: TEXT*20; !! Kommentar f\xC3\xBCr die L\xC3\xA4nge\n    Wert: [0 .. 100];\n  NO IDENT\n  END Tabelle" +
               std::to_string(tables) + ";\n";
    big += "END T.\nEND Gross.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\nEND.\n";
    Started s;
    s.client.open(uri, big);
    EXPECT_EQ(diagnosticsOf(s.client)["diagnostics"], json::array());
    // The END name of the last table leads to its name, five lines up.
    const int endLine = 3 + tables * 5 - 1;
    EXPECT_EQ(s.client.call("textDocument/definition", at(endLine, 7))["result"]["range"]["start"],
              position(endLine - 4, 8));
    s.client.call("shutdown", nullptr);
    s.client.notify("exit", nullptr);
    EXPECT_EQ(s.client.exitStatus(), 0);
}

// ---------------------------------------------------------------- features

struct Opened : Started {
    explicit Opened(const json& offered = json::object()) : Started(offered)
    {
        client.open(uri, fixture);
        diagnosticsOf(client);
    }
};

TEST(LspFeatures, DocumentSymbolsAreTheHierarchyWithExactRanges)
{
    Opened s;
    const json symbols = s.client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u);
    const json& transfer = symbols[0];
    EXPECT_EQ(transfer["name"], "Wege");
    // The kinds are the protocol's SymbolKind numbers: 4 Package for the transfer, 26
    // TypeParameter for a domain, 2 Module for the model, 3 Namespace for the topic, 23 Struct for
    // a table, 8 Field for an attribute.
    EXPECT_EQ(transfer["kind"], 4);
    EXPECT_EQ(transfer["selectionRange"], range(1, 9, 13));
    ASSERT_EQ(transfer["children"].size(), 2u);
    const json& domain = transfer["children"][0];
    EXPECT_EQ(domain["name"], "LKoord");
    EXPECT_EQ(domain["kind"], 26);
    // The range runs to 61 and takes in the semicolon, whereas the detail gives the type without
    // it.
    EXPECT_EQ(domain["range"], range(4, 2, 61));
    EXPECT_EQ(domain["detail"], "COORD2 480000.000 70000.000 850000.000 310000.000");
    const json& model = transfer["children"][1];
    EXPECT_EQ(model["name"], "Wanderwege");
    EXPECT_EQ(model["kind"], 2);
    // A block runs from its opening keyword to the full stop after its END name: "END Wanderwege."
    // is 15 characters long.
    EXPECT_EQ(model["range"], (json{{"start", position(6, 0)}, {"end", position(31, 15)}}));
    // Children come in the order of the text: the domain "Laenge" is the model's first child, the
    // topic its second.
    const json& topic = model["children"][1];
    EXPECT_EQ(topic["name"], "Netz");
    EXPECT_EQ(topic["kind"], 3);
    EXPECT_EQ(topic["range"], (json{{"start", position(12, 2)}, {"end", position(29, 11)}}));
    const json& strecke = topic["children"][1];
    EXPECT_EQ(strecke["name"], "Strecke");
    EXPECT_EQ(strecke["kind"], 23);
    EXPECT_EQ(strecke["range"], (json{{"start", position(23, 4)}, {"end", position(27, 16)}}));
    ASSERT_EQ(strecke["children"].size(), 4u);
    const json& mass = strecke["children"][2];
    EXPECT_EQ(mass["name"], "Mass");
    EXPECT_EQ(mass["kind"], 8);
    // After the explanation with umlauts and U+1F600: UTF-16 columns.
    EXPECT_EQ(mass["selectionRange"], range(24, 57, 61));
    EXPECT_EQ(mass["range"], range(24, 57, 70));
    EXPECT_EQ(strecke["children"][0]["detail"], "TEXT*10 // Gr\xC3\xB6\xC3\x9F" "e " GRINNING " //");
    EXPECT_EQ(strecke["children"][1]["detail"], "(Weg, Pfad)");
    // The elements of the enumeration, after U+1F600 on the line.
    const json& elements = strecke["children"][1]["children"];
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]["name"], "Weg");
    EXPECT_EQ(elements[0]["kind"], 22);
    EXPECT_EQ(elements[0]["range"], range(24, 45, 48));
    EXPECT_EQ(elements[1]["selectionRange"], range(24, 50, 54));
}

// The type of a domain as its detail: an explanation on one line, with the
// characters a JSON string escapes (quotes, backslashes, a control
// character), and one longer than the pieces the answer is written in.
TEST(LspFeatures, DocumentSymbolDetailsKeepWhatAJsonStringEscapes)
{
    std::string quotes;
    // 80000 characters, each of which needs a backslash in JSON, so the answer holds twice as
    // many. An escape can thus fall on the seam between two pieces of the output.
    for (int i = 0; i < 40'000; ++i)
        quotes += "\"\\";
    Started s;
    s.client.open(uri, "TRANSFER T;\nDOMAIN\n  D = // a \"b\" \\c\t\x01\r\n   d //;\n  L = // " + quotes +
                           " //;\nMODEL M\nEND M.\nFORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = "
                           "DEFAULT;\nTID = ANY;\nEND.\n");
    diagnosticsOf(s.client);
    const json symbols = s.client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u);
    ASSERT_GE(symbols[0]["children"].size(), 2u);
    EXPECT_EQ(symbols[0]["children"][0]["name"], "D");
    // Blanks, tabs and line ends run together into one space: the tab before the control character
    // becomes one, and so does the CR LF with the three blanks behind it. The control character
    // itself is kept.
    EXPECT_EQ(symbols[0]["children"][0]["detail"], "// a \"b\" \\c \x01 d //");
    EXPECT_EQ(symbols[0]["children"][1]["name"], "L");
    EXPECT_EQ(symbols[0]["children"][1]["detail"], "// " + quotes + " //");
}

// The elements of an enumeration are EnumMembers below their attribute or
// domain, those of an element below it; an element with elements runs to
// the parenthesis that closes them.
TEST(LspFeatures, EnumerationElementsAreNestedInTheOutline)
{
    Started s;
    s.client.open(uri, "TRANSFER Farben;\n"
                       "DOMAIN\n"
                       "  Ton = (hell, dunkel (grau, schwarz (matt, glaenzend)), bunt);\n"
                       "MODEL M\n"
                       "  TOPIC T =\n"
                       "    TABLE Tab =\n"
                       "      Art: OPTIONAL (ja,\n"
                       "        nein (vielleicht));\n"
                       "      Farbe: Ton;\n"
                       "    NO IDENT\n"
                       "    END Tab;\n"
                       "  END T.\n"
                       "END M.\n"
                       "FORMAT FREE;\n"
                       "CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\n"
                       "TID = ANY;\n"
                       "END.\n");
    EXPECT_EQ(diagnosticsOf(s.client)["diagnostics"], json::array());
    const json symbols = s.client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u);
    const json& ton = symbols[0]["children"][0];
    EXPECT_EQ(ton["name"], "Ton");
    // A domain that is an enumeration is marked 10, Enum, and not 26 like the domain "LKoord" in
    // the fixture.
    EXPECT_EQ(ton["kind"], 10);
    // name, range, selection range, number of children
    struct Element {
        // A reference into symbols, not a copy, so an Element may not outlive the answer it was
        // taken from.
        const json& symbol;
        const char* name;
        json range, selection;
        std::size_t children;
    };
    ASSERT_EQ(ton["children"].size(), 3u);
    const json& dunkel = ton["children"][1];
    ASSERT_EQ(dunkel["children"].size(), 2u);
    const json& schwarz = dunkel["children"][1];
    ASSERT_EQ(schwarz["children"].size(), 2u);
    // The path goes from the transfer to the model, the topic, the table and its first attribute.
    const json& art = symbols[0]["children"][1]["children"][0]["children"][0]["children"][0];
    EXPECT_EQ(art["name"], "Art");
    ASSERT_EQ(art["children"].size(), 2u);
    const json& nein = art["children"][1];
    ASSERT_EQ(nein["children"].size(), 1u);
    for (const Element& e : std::initializer_list<Element>{
             {ton["children"][0], "hell", range(2, 9, 13), range(2, 9, 13), 0},
             {dunkel, "dunkel", range(2, 15, 55), range(2, 15, 21), 2},
             {dunkel["children"][0], "grau", range(2, 23, 27), range(2, 23, 27), 0},
             {schwarz, "schwarz", range(2, 29, 54), range(2, 29, 36), 2},
             {schwarz["children"][0], "matt", range(2, 38, 42), range(2, 38, 42), 0},
             {schwarz["children"][1], "glaenzend", range(2, 44, 53), range(2, 44, 53), 0},
             {ton["children"][2], "bunt", range(2, 57, 61), range(2, 57, 61), 0},
             {art["children"][0], "ja", range(6, 21, 23), range(6, 21, 23), 0},
             {nein, "nein", range(7, 8, 25), range(7, 8, 12), 1},
             {nein["children"][0], "vielleicht", range(7, 14, 24), range(7, 14, 24), 0},
         }) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.symbol["name"], e.name);
        EXPECT_EQ(e.symbol["kind"], 22);
        EXPECT_EQ(e.symbol["range"], e.range);
        EXPECT_EQ(e.symbol["selectionRange"], e.selection);
        // Elements without children have no such member at all; the empty array stands in for it
        // and gives the count 0.
        EXPECT_EQ(e.symbol.value("children", json::array()).size(), e.children);
        EXPECT_FALSE(e.symbol.contains("detail"));
    }
    // A use of the domain has no elements of its own.
    EXPECT_FALSE(symbols[0]["children"][1]["children"][0]["children"][0]["children"][1].contains("children"));
}

// An enumeration nested a hundred thousand levels deep: the outline of it
// took a call per level and ended the server for want of stack.
TEST(LspFeatures, AnEnumerationNestedDeepIsOutlined)
{
    constexpr int depth = 100000;
    std::string text = "TRANSFER Tief;\nDOMAIN\n  D = ";
    for (int i = 0; i < depth; ++i)
        text += "(a ";
    // The parentheses are all closed, but the sections after the model are absent. What the
    // diagnostics say does not matter here, so they are only waited for.
    text += std::string(depth, ')') + ";\nMODEL M\nEND M.\n";
    Started s;
    s.client.open(uri, text);
    diagnosticsOf(s.client);
    const json answer = s.client.call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    // Walks down with a pointer into the answer, one step for each level, so nothing is copied and
    // the stack does not grow with the depth. The answer must stay alive until the last check.
    const json* level = &answer["result"][0]["children"][0];
    EXPECT_EQ((*level)["name"], "D");
    int levels = 0;
    while (level->contains("children")) {
        level = &(*level)["children"][0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Six characters come before the first "(a " and each level adds three. With a depth of 2 the
    // line is "  D = (a (a ))" and the inner "a" stands at 6 + 3 * 2 - 2 = 10.
    EXPECT_EQ((*level)["range"], range(2, 6 + 3 * depth - 2, 6 + 3 * depth - 1));
    s.client.call("shutdown", nullptr);
    s.client.notify("exit", nullptr);
    EXPECT_EQ(s.client.exitStatus(), 0);
}

TEST(LspFeatures, DefinitionAndReferencesOfDomainsTablesAndEndNames)
{
    Opened s;
    // "Laenge" used as a type after the explanation on line 24.
    EXPECT_EQ(s.client.call("textDocument/definition", at(24, 65))["result"], location(10, 4, 10));
    // Its definition names itself.
    EXPECT_EQ(s.client.call("textDocument/definition", at(10, 4))["result"], location(10, 4, 10));
    // A table after "->", and the name after END.
    EXPECT_EQ(s.client.call("textDocument/definition", at(25, 16))["result"], location(16, 10, 16));
    EXPECT_EQ(s.client.call("textDocument/definition", at(21, 10))["result"], location(16, 10, 16));
    // A domain of the transfer, used in the topic; an attribute in IDENT.
    EXPECT_EQ(s.client.call("textDocument/definition", at(18, 13))["result"], location(4, 2, 8));
    EXPECT_EQ(s.client.call("textDocument/definition", at(20, 7))["result"], location(17, 6, 10));
    // A keyword has none.
    EXPECT_EQ(s.client.call("textDocument/definition", at(16, 5))["result"], nullptr);

    json refs = s.client.call("textDocument/references",
                              {{"textDocument", {{"uri", uri}}}, {"position", position(16, 12)},
                               {"context", {{"includeDeclaration", true}}}})["result"];
    EXPECT_EQ(refs, json::array({location(16, 10, 16), location(21, 8, 14), location(25, 14, 20)}));
    refs = s.client.call("textDocument/references",
                         {{"textDocument", {{"uri", uri}}}, {"position", position(24, 63)},
                          {"context", {{"includeDeclaration", false}}}})["result"];
    EXPECT_EQ(refs, json::array({location(24, 63, 69)}));
}

TEST(LspFeatures, DefinitionInAFileThatDoesNotReadToTheEnd)
{
    Started s;
    std::string broken = withoutGrinning(fixture);
    broken.replace(broken.find("NO IDENT"), 8, "NO IDENT (");
    s.client.open(uri, broken);
    EXPECT_EQ(diagnosticsOf(s.client)["diagnostics"][0]["message"], "parse error");
    EXPECT_EQ(s.client.call("textDocument/definition", at(25, 16))["result"], location(16, 10, 16));
    EXPECT_EQ(s.client.call("textDocument/definition", at(31, 6))["result"], location(6, 6, 16));
}

TEST(LspFeatures, HoverShowsKindDefinitionAndTheCommentsBefore)
{
    // The client states which formats it can show. Without that statement, as in the last session
    // of this test, the text comes as plaintext.
    Opened s(json{{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}});
    json hover = s.client.call("textDocument/hover", at(24, 66))["result"];
    EXPECT_EQ(hover["range"], range(24, 63, 69));
    EXPECT_EQ(hover["contents"]["kind"], "markdown");
    // First the kind and the name with what encloses it, then the definition as a code block, then
    // the comment above it with its "!!" removed.
    EXPECT_EQ(hover["contents"]["value"],
              "Wertebereich Laenge (Modell Wanderwege)\n\n```interlis\nLaenge = DIM1 0.0 99999.9;\n```\n\n---\n\n"
              "Die L\xC3\xA4nge in Metern, gem\xC3\xA4\xC3\x9F Vermessung " GRINNING);
    hover = s.client.call("textDocument/hover", at(21, 9))["result"];
    // Asked at the END name, the answer describes the table itself. The attributes are shown
    // indented by two, the IDENT part is left out, and the two comment lines above the table stay
    // separate lines.
    EXPECT_EQ(hover["contents"]["value"],
              "Tabelle Knoten (Thema Netz, Modell Wanderwege)\n\n```interlis\nTABLE Knoten =\n  Name: TEXT*20;\n"
              "  Lage: LKoord;\nEND Knoten;\n```\n\n---\n\nEin Knoten des Netzes\nmit H\xC3\xB6he " GRINNING);
    hover = s.client.call("textDocument/hover", at(25, 7))["result"];
    // No comment stands before "Von", so the rule and the text below it are missing too.
    EXPECT_EQ(hover["contents"]["value"],
              "Attribut Von (Tabelle Strecke, Thema Netz, Modell Wanderwege)\n\n```interlis\nVon: -> Knoten;\n```");
    // An element of an enumeration, after U+1F600 on its line: the kind word
    // with its umlaut in UTF-8.
    hover = s.client.call("textDocument/hover", at(24, 46))["result"];
    EXPECT_EQ(hover["range"], range(24, 45, 48));
    EXPECT_EQ(hover["contents"]["value"], "Aufz\xC3\xA4hlungselement Weg (Attribut Art, Tabelle Strecke, Thema Netz, "
                                          "Modell Wanderwege)\n\n```interlis\nWeg\n```");
    hover = s.client.call("textDocument/hover", at(12, 9))["result"];
    // Only the first 28 characters are compared, which ends within "Wanderwege". What a topic
    // shows after that is left open here.
    EXPECT_EQ(hover["contents"]["value"].get<std::string>().substr(0, 28), "Thema Netz (Modell Wanderweg");
    EXPECT_EQ(s.client.call("textDocument/hover", at(2, 0))["result"], nullptr);

    Opened plain;
    hover = plain.client.call("textDocument/hover", at(24, 66))["result"];
    EXPECT_EQ(hover["contents"]["kind"], "plaintext");
}

// Keeps the order of the items, since some checks compare the whole list. A null answer has no
// elements and gives an empty list, which then fails those checks.
std::vector<std::string> labels(const json& items)
{
    std::vector<std::string> out;
    for (const json& i : items)
        out.push_back(i["label"]);
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(LspFeatures, CompletionOffersWhatMayFollow)
{
    Started s;
    std::string text = withoutGrinning(fixture);
    // Line 26 becomes "      Neu: " and line 27 "      Ziel: -> "; the rest moves down.
    text.replace(text.find("    NO IDENT"), 0, "      Neu: \n      Ziel: -> \n");
    s.client.open(uri, text);
    diagnosticsOf(s.client);
    const auto complete = [&](int line, int character) {
        return labels(s.client.call("textDocument/completion", at(line, character))["result"]);
    };
    // Column 11 is the end of "      Neu: ", where a type must follow. Domains, type keywords and
    // the arrow are offered there; a table is not, as it can only come after the arrow.
    const std::vector<std::string> type = complete(26, 11);
    for (const char* expected : {"Laenge", "LKoord", "OPTIONAL", "TEXT", "DATE", "COORD2", "->"})
        EXPECT_TRUE(has(type, expected)) << expected;
    EXPECT_FALSE(has(type, "Knoten"));
    // Compared as a whole list: after the arrow the tables are offered, and neither keywords nor
    // domains.
    EXPECT_EQ(complete(27, 15), (std::vector<std::string>{"Knoten", "Strecke"}));
    // Typing a name: the word so far is no context.
    EXPECT_EQ(complete(25, 16), (std::vector<std::string>{"Knoten", "Strecke"}));
    const std::vector<std::string> inTable = complete(17, 20);
    for (const char* expected : {"NO IDENT", "IDENT", "END"})
        EXPECT_TRUE(has(inTable, expected)) << expected;
    const std::vector<std::string> inTopic = complete(22, 0);
    for (const char* expected : {"TABLE", "OPTIONAL TABLE", "DOMAIN", "END"})
        EXPECT_TRUE(has(inTopic, expected)) << expected;
    EXPECT_TRUE(has(complete(7, 0), "TOPIC"));
}

TEST(LspFeatures, RenameChangesEveryUseAndRefusesWhatIsNoName)
{
    Opened s;
    json prepared = s.client.call("textDocument/prepareRename", at(25, 15))["result"];
    // The range covers the whole word although the position lies inside it, and the placeholder is
    // the text the client puts into its input field.
    EXPECT_EQ(prepared, (json{{"range", range(25, 14, 20)}, {"placeholder", "Knoten"}}));
    EXPECT_EQ(s.client.call("textDocument/prepareRename", at(16, 5))["result"], nullptr);

    json edit = s.client.call("textDocument/rename", {{"textDocument", {{"uri", uri}}}, {"position", position(16, 11)},
                                                      {"newName", "Punkt"}})["result"];
    // The edits are those of the declaration, the END name and the reference. Leaving out the one
    // after END would make the strict check report two different names.
    EXPECT_EQ(edit["changes"][uri], json::array({{{"range", range(16, 10, 16)}, {"newText", "Punkt"}},
                                                 {{"range", range(21, 8, 14)}, {"newText", "Punkt"}},
                                                 {{"range", range(25, 14, 20)}, {"newText", "Punkt"}}}));
    // A digit and an underscore are allowed after the first letter.
    edit = s.client.call("textDocument/rename", {{"textDocument", {{"uri", uri}}}, {"position", position(24, 66)},
                                                 {"newName", "Strecke_2"}})["result"];
    EXPECT_EQ(edit["changes"][uri], json::array({{{"range", range(10, 4, 10)}, {"newText", "Strecke_2"}},
                                                 {{"range", range(24, 63, 69)}, {"newText", "Strecke_2"}}}));
    // The END names of a model go along.
    edit = s.client.call("textDocument/rename", {{"textDocument", {{"uri", uri}}}, {"position", position(6, 7)},
                                                 {"newName", "Wege2"}})["result"];
    EXPECT_EQ(edit["changes"][uri].size(), 2u);

    // The checks go by the new name alone: a keyword gets its own message, while a blank, a
    // leading digit, an empty name and a letter outside ASCII share the other one.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"TABLE", "\"TABLE\" is a keyword of INTERLIS 1"},
        {"zwei Worte", "\"zwei Worte\" is not an INTERLIS name (a letter, then letters, digits or \"_\")"},
        {"1a", "\"1a\" is not an INTERLIS name (a letter, then letters, digits or \"_\")"},
        {"", "\"\" is not an INTERLIS name (a letter, then letters, digits or \"_\")"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "\"Gr\xC3\xB6\xC3\x9F" "e\" is not an INTERLIS name (a letter, then letters, digits or \"_\")"},
    };
    for (const auto& r : refused) {
        const json answer = s.client.call("textDocument/rename", {{"textDocument", {{"uri", uri}}},
                                                                  {"position", position(16, 11)}, {"newName", r.name}});
        // -32803 is the protocol's "request failed": the request itself was well formed, so it is
        // not -32602.
        EXPECT_EQ(answer["error"]["code"], -32803) << r.name;
        EXPECT_EQ(answer["error"]["message"], r.message);
    }
}

TEST(LspFeatures, FoldingRangesAndSemanticTokens)
{
    Opened s;
    const json folds = s.client.call("textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}})["result"];
    // Looks for a fold with exactly these two lines, so further folds in the answer do not disturb
    // the test.
    const auto folded = [&](int from, int to) {
        for (const json& f : folds)
            if (f["startLine"] == from && f["endLine"] == to)
                return true;
        return false;
    };
    EXPECT_TRUE(folded(6, 31));    // MODEL
    EXPECT_TRUE(folded(12, 29));   // TOPIC
    EXPECT_TRUE(folded(16, 21));   // TABLE Knoten
    EXPECT_TRUE(folded(14, 15));   // the comments before it
    EXPECT_TRUE(folded(8, 10));    // DOMAIN section

    const json legend = s.capabilities["semanticTokensProvider"]["legend"]["tokenTypes"];
    const json data = s.client.call("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}})["result"]["data"];
    // Five numbers describe each token: line step, column step, length, type and modifiers. A
    // remainder would make the decoding below read past the end.
    ASSERT_EQ(data.size() % 5, 0u);
    // Decoded: line, column, length, type of each token.
    std::map<std::pair<int, int>, std::pair<int, std::string>> tokens;
    int line = 0, column = 0;
    for (std::size_t i = 0; i < data.size(); i += 5) {
        line += data[i].get<int>();
        column = data[i].get<int>() == 0 ? column + data[i + 1].get<int>() : data[i + 1].get<int>();
        // The type is an index into the legend sent at initialize, so the checks compare names and
        // do not depend on the order of the legend.
        tokens[{line, column}] = {data[i + 2].get<int>(), legend[data[i + 3].get<int>()]};
    }
    using T = std::pair<int, std::string>;
    // Lengths are UTF-16 units as well: the comment has 40 because U+1F600 counts as two. A token
    // that is missing turns up as length 0 with an empty type, since operator[] inserts it.
    EXPECT_EQ((tokens[{0, 0}]), (T{40, "comment"}));
    EXPECT_EQ((tokens[{1, 0}]), (T{8, "keyword"}));
    EXPECT_EQ((tokens[{1, 9}]), (T{4, "namespace"}));
    EXPECT_EQ((tokens[{16, 10}]), (T{6, "class"}));
    EXPECT_EQ((tokens[{24, 6}]), (T{7, "property"}));
    EXPECT_EQ((tokens[{24, 23}]), (T{14, "string"}));
    EXPECT_EQ((tokens[{24, 45}]), (T{3, "enumMember"}));
    EXPECT_EQ((tokens[{24, 63}]), (T{6, "type"}));
    EXPECT_EQ((tokens[{4, 18}]), (T{10, "number"}));
}

#ifdef VANTREL_GRAPHVIZ
TEST(LspCommands, DiagramWritesThePicturesOfTheDocument)
{
    TempDir dir("lsp");
    // The file on disk is empty, so the pictures can only come from the text the client has
    // opened.
    const std::string path = dir.write("Wanderwege.ili", "");
    const std::string fileUri = "file://" + path;
    Started s;
    s.client.open(fileUri, withoutGrinning(fixture));
    const json answer = s.client.call("workspace/executeCommand",
                                      {{"command", "vantrel.diagram"}, {"arguments", {fileUri, dir.path("bilder")}}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    ASSERT_FALSE(answer["result"].empty());
    for (const json& picture : answer["result"]) {
        const std::string p = picture;
        // A search from the back that may only match at index 0 is a test for the beginning: each
        // picture lies in the folder asked for.
        EXPECT_EQ(p.rfind(dir.path("bilder") + "/", 0), 0u) << p;
        EXPECT_NE(slurp(p).find("<svg"), std::string::npos) << p;
    }
    // Beside the file when no folder is given.
    const json beside = s.client.call("workspace/executeCommand", {{"command", "vantrel.diagram"}, {"arguments", {fileUri}}});
    ASSERT_FALSE(beside["result"].empty()) << beside.dump();
    // The folder "diagrams" is made next to the file the URI names, not in the server's working
    // directory.
    EXPECT_EQ(beside["result"][0].get<std::string>().rfind(dir.path("diagrams") + "/", 0), 0u);
    EXPECT_EQ(s.client.call("workspace/executeCommand", {{"command", "vantrel.none"}})["error"]["code"], -32602);
    // A document that does not read draws nothing and says why.
    std::string broken = withoutGrinning(fixture);
    broken.replace(broken.find("NO IDENT"), 8, "NO IDENT (");
    // The command follows at once, without waiting for diagnostics, and must still see the changed
    // text and not the one drawn before.
    s.client.notify("textDocument/didChange", {{"textDocument", {{"uri", fileUri}, {"version", 2}}},
                                               {"contentChanges", json::array({{{"text", broken}}})}});
    const json refused = s.client.call("workspace/executeCommand",
                                       {{"command", "vantrel.diagram"}, {"arguments", {fileUri, dir.path("kaputt")}}});
    EXPECT_EQ(refused["error"]["code"], -32803);
    EXPECT_EQ(refused["error"]["message"].get<std::string>().rfind("vantrel.diagram: the document could not be imported: ", 0), 0u)
        << refused.dump();
    // The refusal comes before anything is written, so not even the folder is made.
    EXPECT_FALSE(std::filesystem::exists(dir.path("kaputt")));
    // The URI was never opened, which counts as a bad argument (-32602) and not as a failed
    // drawing (-32803).
    EXPECT_EQ(s.client.call("workspace/executeCommand", {{"command", "vantrel.diagram"}, {"arguments", {"file:///nix.ili"}}})
                  ["error"]["code"],
              -32602);
}
#endif

} // namespace

#endif
