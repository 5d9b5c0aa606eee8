// The entry of the INTERLIS 1 reader.
//
// readili reads the model file at `path`, or the text of one in memory, with
// `factory` (not owned; null makes the reader use a plain factory) and
// returns the transfer description, which the caller then owns. Syntax
// messages go to the read's error channel (iliParser.h); the read then fails
// with EXili 5. A file that cannot be opened raises EXili 4. Errors of the
// data-definition model raised while reading (duplicate names, undefined
// domains, tables or attributes) pass unchanged. A text in memory reads
// exactly as a file of the same bytes whose path is the text's name.
//
// Reads are reentrant: each read has its own reader (iliReader.h), so reads
// may run on several threads at once. What a read reports goes where its
// options say; a read without options, or with a part of them empty, uses
// the process-wide channel and sinks for that part: yyerr::instance(),
// setScannerWarningSink, setDerivativesSink. Those are shared, so reads that
// run at the same time each need options of their own.
#pragma once

#include "interlis/scanner.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TransferDef;
class DatenDefinitionFactory;
class DatenModell;
class FileBytesWatcher;
class yyerrSubscriber;

// The topics of a DERIVATIVES section are not part of the transfer: the reader
// drops them at the end of the section. A sink sees the section first, as a
// model with the section's name, lines, domains and topics, which it must
// not keep. What the sink throws ends the read like an error of the model.
using DerivativesSink = std::function<void(const DatenModell& section)>;

// Installs the process-wide sink for the reads that follow and were given
// none of their own (an empty one: none); gives the one it replaces.
DerivativesSink setDerivativesSink(DerivativesSink sink);

// Where the messages of one read go.
struct IliReadOptions {
    // Gets every message of the read ("Zeile <n>: ..." and a line feed),
    // alone; null: the process-wide channel yyerr::instance().
    yyerrSubscriber* listener = nullptr;
    // The scanner's warnings; empty: the process-wide sink (scanner.h).
    ScannerWarningSink scannerWarnings;
    // Sees the DERIVATIVES section; empty: the process-wide sink.
    DerivativesSink derivatives;
    // Sees the bytes of a file read by its path chunk by chunk as they are
    // read, before they are parsed (fileBytesWatcher.h); not owned. Null:
    // none. Not used for a text in memory.
    FileBytesWatcher* fileBytes = nullptr;
};

// The text of a model file in memory: the name stands for the path in
// messages; the bytes are not owned.
struct IliText {
    std::string name;
    std::string_view bytes;
};

// The file is read in chunks through the file-system seam
// (basics/fileSystem.h) as the scanner asks for them; it is never held whole.
std::unique_ptr<TransferDef> readili(const std::string& path, DatenDefinitionFactory* factory,
                                     const IliReadOptions& options = {});
std::unique_ptr<TransferDef> readili(const IliText& text, DatenDefinitionFactory* factory,
                                     const IliReadOptions& options = {});
