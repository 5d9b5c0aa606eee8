// Reads an INTERLIS model file the way the import does, turning the reader's
// syntax messages into one error: EXvantrel 6 when the read failed (the
// collected messages followed directly by the reader's own message), EXvantrel
// 5 when messages were reported although the read succeeded. Errors other
// than EXili (those of the data-definition model) pass unchanged. The listener
// gets the messages of the read (it is the read's listener, IliReadOptions)
// and is reset first; the other options go to the read as they are.
#pragma once

#include "interlis/interlis.h"

#include <memory>
#include <string>

class DatenDefinitionFactory;
class TransferDef;
class yyerrListener;

std::unique_ptr<TransferDef> readTransfer(const std::string& path, DatenDefinitionFactory* factory,
                                          yyerrListener& listener, IliReadOptions options = {});
