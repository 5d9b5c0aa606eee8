// `vantrel lsp`: the INTERLIS 1 language server. Speaks the Language Server
// Protocol 3.17 (JSON-RPC with Content-Length framing, messageStream.h) on
// `in` and `out` and nothing else on `out`; its own log lines go to `err`.
// Keeps the documents the editor opens, publishes their diagnostics as they
// change (diagnosticScheduler.h) and answers the requests on them
// (languageFeatures.h) and the command vantrel.diagram (diagramCommand.h).
// Requests before `initialize` are refused, as are requests after
// `shutdown`; a message that is not framed or not JSON is answered or
// skipped as the protocol says, and the server goes on.
#pragma once

#include <chrono>
#include <istream>
#include <ostream>
#include <string>

struct LanguageServerOptions {
    std::string version;   // the server's version for the client
    // How long a document is left alone after a change before it is read.
    std::chrono::milliseconds debounce{3};
    // The command vantrel.diagram, which writes files (where the build draws
    // with Graphviz); off: not offered.
    bool diagrams = true;
};

// Returns the exit status: 0 after `shutdown` and `exit`, 1 after an `exit`
// without `shutdown` or at the end of the input without `exit`.
int runLanguageServer(std::istream& in, std::ostream& out, std::ostream& err, const LanguageServerOptions& options);
