// One version of a document as the server sees it: the reader's text with
// its positions (readerText.h), its tokens (tokenPass.h) and what it defines
// and uses (outline.h). Made from the editor's text once per version, on the
// thread that reads it for the diagnostics or on the first request that
// needs it.
#pragma once

#include "app/lsp/outline.h"
#include "app/lsp/readerText.h"
#include "app/lsp/tokenPass.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct DocumentAnalysis {
    DocumentAnalysis(std::shared_ptr<const std::string> utf8, int version);

    int version;
    std::shared_ptr<const std::string> utf8;   // the editor's text of the version
    ReaderText text;
    TokenList tokens;
    Outline outline;

    // The token that holds the index, or that ends there (the cursor just
    // behind a name); -1 for none. A token that starts at the index wins.
    int tokenAt(uint32_t index) const;
    // The last token that ends at or before the index; -1 for none.
    int tokenBefore(uint32_t index) const;
    std::string_view textOf(const Token& token) const
    {
        return text.bytes().substr(token.start, token.end - token.start);
    }
    // The editor's text of a token (UTF-8).
    std::string utf8Of(const Token& token) const;
    // The comments on the lines right before a token, each on a line of its
    // own, without their "!!" (UTF-8; lines joined by line feeds).
    std::string commentsBefore(uint32_t token) const;

    // Bytes held, for the memory per document.
    std::size_t footprint() const;

    // The length of the answer to textDocument/documentSymbol in that
    // encoding (languageFeatures.h), counted once: the answer itself is
    // written to the client on each request, not held (a large model has
    // tens of thousands of symbols, and the answer takes four times the
    // text).
    std::size_t symbolsSize(PositionEncoding encoding) const;

private:
    mutable std::mutex symbolsMutex;
    mutable std::size_t symbolsBytes = 0;
    mutable bool symbolsMade = false;
};
