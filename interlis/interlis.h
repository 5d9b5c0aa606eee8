// The entry of the INTERLIS 1 reader.
//
// readili reads the model file at `path` with `factory` (not owned; null
// makes the reader use a plain factory) and returns the transfer
// description, which the caller then owns. Syntax messages go to the error
// channel (iliParser.h); the read then fails with EXili 5. A file that cannot
// be opened raises EXili 4. Errors of the data-definition model raised while
// reading (duplicate names, undefined domains, tables or attributes) pass
// unchanged. Reads are not reentrant: one at a time per process.
#pragma once

#include <string>

class TransferDef;
class DatenDefinitionFactory;

TransferDef* readili(const std::string& path, DatenDefinitionFactory* factory);
