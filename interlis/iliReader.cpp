/*
 * Turns one INTERLIS text or file into a transfer description. Both ways in wrap their bytes in a
 * TextInput and meet in parse(), which clears what the last read left and runs yyparse while the
 * scanner is started. It then rethrows an error kept in the parser state, raises EXili 5, or hands
 * out the transfer with its comments placed. State, scanner and channel are reused by each read of
 * the same reader.
 */
#include "interlis/iliReader.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/qvex.h"
#include "interlis/commentPlacement.h"
#include "interlis/iliParser.h"
#include "interlis/parserActions.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "parse.hpp"

#include <utility>

namespace {

// The process-wide sink of the reads that were given none.
DerivativesSink processDerivativesSink;

// Stops the scanner on every way out of a read.
class Scanning {
public:
    Scanning(IliScanner& scanner, TextInput& input) : scanner(scanner) { scanner.start(input); }
    ~Scanning() { scanner.stop(); }
    Scanning(const Scanning&) = delete;
    Scanning& operator=(const Scanning&) = delete;

private:
    IliScanner& scanner;
};

[[noreturn]] void cannotOpen(const std::string& path)
{
    // The literal is split after \xF6 because a hex escape takes in all hex digits that follow;
    // the two f of the word would otherwise become part of it.
    throw EXili("EXili", 4,
                ("Kann INTERLIS-Datenmodell Datei <" + path + "> nicht zum lesen \xF6" "ffnen").c_str(),
                "", "readili", 719, "parse");
}

// Closes a file opened for reading on every way out of a read.
class OpenFile {
public:
    OpenFile(FileSystem& files, FileSystem::File file) : files(files), file(file) {}
    ~OpenFile() { files.close(file); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

private:
    FileSystem& files;
    FileSystem::File file;
};

} // namespace

struct IliReader::Parts {
    IliReadOptions options;
    yyerr channel;   // the reads' own channel, when the options name a listener
    // Declared after the channel, so it is destroyed before the channel it may be using.
    IliScanner scanner;
    ParserState state;
};

IliReader::IliReader(IliReadOptions options) : parts(std::make_unique<Parts>())
{
    parts->options = std::move(options);
    if (parts->options.listener) {
        parts->channel.subscribe(parts->options.listener);
        parts->scanner.setChannel(parts->channel);
    }
    parts->scanner.setWarningSink(parts->options.scannerWarnings);
    parts->state.scanner = &parts->scanner;
}

IliReader::~IliReader()
{
    ParserState& S = parts->state;
    // Goes before the transfer, because a derivatives model that is still open points at it.
    S.releaseUnattached();
    delete S.currentTransfer;
}

std::unique_ptr<TransferDef> IliReader::read(const IliText& text, DatenDefinitionFactory* factory)
{
    TextInput input(text.bytes);
    return parse(text.name, input, factory);
}

std::unique_ptr<TransferDef> IliReader::readFile(const std::string& path, DatenDefinitionFactory* factory)
{
    // A file that opens but cannot be read fails as the scanner reports it,
    // at the line it had reached.
    FileSystem& files = fileSystem();
    const FileSystem::File file = files.openForReading(path);
    if (file == FileSystem::noFile)
        cannotOpen(path);
    const OpenFile open(files, file);
    TextInput input(file, parts->options.fileBytes);
    std::unique_ptr<TransferDef> transfer;
    try {
        transfer = parse(path, input, factory);
    } catch (...) {
        // The input is finished on both ways out while the file is still open; the guard closes it
        // only when this function is left.
        input.finish();
        throw;
    }
    input.finish();
    return transfer;
}

std::unique_ptr<TransferDef> IliReader::parse(const std::string& name, TextInput& input,
                                              DatenDefinitionFactory* factory)
{
    ParserState& S = parts->state;
    delete S.currentTransfer;
    S.currentTransfer = nullptr;
    S.releaseUnattached();
    S.pending = nullptr;
    // Chosen anew at each read, so a reader that is kept sees a process-wide sink installed since
    // its last read.
    S.derivativesSink = parts->options.derivatives ? parts->options.derivatives : processDerivativesSink;

    int result;
    {
        // The inner block stops the scanner before the outcome is examined, and also when yyparse
        // throws.
        Scanning scanning(parts->scanner, input);
        S.factory = factory;
        result = yyparse(S);
    }
    S.derivativesSink = nullptr;

    if (S.pending) {
        // The partly built transfer stays until the next read starts or the
        // reader ends.
        S.releaseUnattached();
        // Copied out first, so the reader holds no stale error once the exception is on its way.
        std::exception_ptr error = S.pending;
        S.pending = nullptr;
        std::rethrow_exception(error);
    }
    if (result != 0) {
        S.releaseUnattached();
        delete S.currentTransfer;
        S.currentTransfer = nullptr;
        throw EXili("EXili", 5,
                    ("INTERLIS-Datenmodell Datei <" + name + "> nicht vollst\xE4ndig gelesen").c_str(),
                    "", "readili", 730, "parse");
    }
    std::unique_ptr<TransferDef> transfer(S.currentTransfer);
    S.currentTransfer = nullptr;
    std::vector<ScannedComment> comments = parts->scanner.takeComments();
    // The marks point at Documentation objects, so this runs while the transfer is alive; it is
    // already owned here, and a throw frees it.
    placeComments(comments, S.commentMarks, parts->scanner.tokens(), transfer->documentation);
    return transfer;
}

DerivativesSink setDerivativesSink(DerivativesSink sink)
{
    std::swap(sink, processDerivativesSink);
    return sink;
}
