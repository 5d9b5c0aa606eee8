// The answers to the requests on one document, from its analysis
// (documentAnalysis.h), as the protocol's JSON: outline, navigation, hover,
// completion, rename, folding and semantic tokens. Positions are indexes of
// the reader's text; the answers give them in the encoding agreed with the
// client. Texts are UTF-8.
#pragma once

#include "app/lsp/documentAnalysis.h"
#include "app/lsp/positions.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <ostream>
#include <string>

namespace features {

// The DocumentSymbol hierarchy as JSON text, written directly to a stream
// (a large model has tens of thousands of them: the answer is not held),
// and the number of bytes it writes, for the header of its message.
std::size_t documentSymbolsSize(const DocumentAnalysis& a, PositionEncoding encoding);
void writeDocumentSymbols(std::ostream& out, const DocumentAnalysis& a, PositionEncoding encoding);
// The same as a text.
std::string documentSymbols(const DocumentAnalysis& a, PositionEncoding encoding);
// Location of the definition of the name at the index, or null.
nlohmann::json definition(const DocumentAnalysis& a, uint32_t index, const std::string& uri, PositionEncoding encoding);
// Locations of every use of the name at the index (with the definition when asked), or null.
nlohmann::json references(const DocumentAnalysis& a, uint32_t index, bool withDefinition, const std::string& uri,
                          PositionEncoding encoding);
nlohmann::json hover(const DocumentAnalysis& a, uint32_t index, bool markdown, PositionEncoding encoding);
nlohmann::json completion(const DocumentAnalysis& a, uint32_t index);
// The range and text of the name to rename, or null where nothing can be renamed.
nlohmann::json prepareRename(const DocumentAnalysis& a, uint32_t index, PositionEncoding encoding);
// The edit, or null with `refusal` set (English) for a name that may not be
// given; null without refusal where nothing can be renamed.
nlohmann::json rename(const DocumentAnalysis& a, uint32_t index, const std::string& newName, const std::string& uri,
                      PositionEncoding encoding, std::string& refusal);
nlohmann::json foldingRanges(const DocumentAnalysis& a);

// The token types and modifiers of semanticTokens, in the order of their numbers.
nlohmann::json semanticTokensLegend();
nlohmann::json semanticTokens(const DocumentAnalysis& a, PositionEncoding encoding);

} // namespace features
