// The diagnostics of one version of a document, as `vantrel check --strict`
// finds them in the same text: the reader's messages and the strict checks'
// findings (errors), the scanner's "unzulaessige Zeichen" at the character
// it skipped, the warning for a text that looks like UTF-8 (which the reader
// would read as Windows-1252), and a warning at each character that
// Windows-1252 cannot hold. A message with a line covers the text of that
// line; one without names the place where it can (the name in its "<...>")
// and otherwise stands at the start of the document. Messages are UTF-8.
#pragma once

#include "app/lsp/documentAnalysis.h"
#include "app/lsp/positions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DatenDefinitionFactory;
class TransferDef;

struct DocumentDiagnostic {
    enum Severity { error = 1, warning = 2 };
    Range range;
    Severity severity;
    std::string message;
};

// name: the document's name for the reader's messages (Windows-1252);
// diskFile: the path of the document's file (Windows-1252), whose bytes are
// also looked at for the UTF-8 warning; empty for none. The analysis of the
// text is asked for only where a message needs its tokens (a stray
// character, a message without a line). The transfer that was read goes to
// `read`, for the caller to destroy when the diagnostics are out.
std::vector<DocumentDiagnostic> diagnose(const ReaderText& text, const std::function<const DocumentAnalysis&()>& analysis,
                                         const std::string& name, const std::string& diskFile,
                                         PositionEncoding encoding, DatenDefinitionFactory& factory,
                                         std::unique_ptr<TransferDef>& read);

// The UTF-8 warning for the bytes of a model file, without the file's name;
// "" when they do not look like UTF-8.
std::string utf8Warning(std::string_view bytes);
