// Fuzz target of the language server (`vantrel lsp`): the input is what a
// client writes to the server's standard input, a stream of framed JSON-RPC
// messages or anything else; the server answers into memory. Its only way
// out is the end of the input or an exit notification; a crash, a leak, a
// sanitizer report, an exception or a hang is a finding. The command that
// writes diagrams is off, so that no input writes files.

#include "app/lsp/languageServer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    LanguageServerOptions options;
    options.diagrams = false;
    runLanguageServer(in, out, err, options);
    return 0;
}
