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

#include <functional>
#include <string>

class TransferDef;
class DatenDefinitionFactory;
class DatenModell;

TransferDef* readili(const std::string& path, DatenDefinitionFactory* factory);

// The topics of a DERIVATIVES section are not part of the transfer: the reader
// drops them at the end of the section. A sink sees the section first, as a
// model with the section's name, lines, domains and topics, which it must
// not keep. What the sink throws ends the read like an error of the model.
using DerivativesSink = std::function<void(const DatenModell& section)>;

// Installs sink for the reads that follow (an empty one: none); gives the one
// it replaces.
DerivativesSink setDerivativesSink(DerivativesSink sink);
