// Reads an INTERLIS model file the way the import does, turning the reader's
// syntax messages into one error: EXvantrel 6 when the read failed (the
// collected messages followed directly by the reader's own message), EXvantrel
// 5 when messages were reported although the read succeeded. Errors other
// than EXili (those of the data-definition model) pass unchanged. The listener must be subscribed to the error
// channel; it is reset first.
#pragma once

#include <string>

class DatenDefinitionFactory;
class TransferDef;
class yyerrListener;

TransferDef* readTransfer(const std::string& path, DatenDefinitionFactory* factory, yyerrListener& listener);
