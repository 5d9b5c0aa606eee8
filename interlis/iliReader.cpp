#include "interlis/iliReader.h"

#include "basics/encoding.h"
#include "basics/fileSystem.h"
#include "basics/qvex.h"
#include "interlis/iliParser.h"
#include "interlis/parserActions.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"
#include "parse.hpp"

#include <cerrno>
#include <cstdio>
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
    throw EXili("EXili", 4,
                ("Kann INTERLIS-Datenmodell Datei <" + path + "> nicht zum lesen \xF6" "ffnen").c_str(),
                "", "readili", 719, "parse");
}

// True when the file at path opens for reading. readAll does not say whether
// opening or reading failed; a file that opens but cannot be read fails as a
// read at line 1, as the scanner reports it.
bool opens(const std::string& path)
{
    std::FILE* file = std::fopen(nativePath(path).c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

struct IliReader::Parts {
    IliReadOptions options;
    yyerr channel;   // the reads' own channel, when the options name a listener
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
    std::string bytes;
    if (fileSystem().readAll(path, bytes)) {
        if (parts->options.fileBytes)
            parts->options.fileBytes(bytes);
        TextInput input(TextInput::owning, std::move(bytes));
        return parse(path, input, factory);
    }
    const int error = errno != 0 ? errno : EIO;
    if (!opens(path))
        cannotOpen(path);
    TextInput failed(std::string_view(), error);
    return parse(path, failed, factory);
}

std::unique_ptr<TransferDef> IliReader::parse(const std::string& name, TextInput& input,
                                              DatenDefinitionFactory* factory)
{
    ParserState& S = parts->state;
    delete S.currentTransfer;
    S.currentTransfer = nullptr;
    S.releaseUnattached();
    S.pending = nullptr;
    S.derivativesSink = parts->options.derivatives ? parts->options.derivatives : processDerivativesSink;

    int result;
    {
        Scanning scanning(parts->scanner, input);
        S.factory = factory;
        result = yyparse(S);
    }
    S.derivativesSink = nullptr;

    if (S.pending) {
        // The partly built transfer stays until the next read starts or the
        // reader ends.
        S.releaseUnattached();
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
    return transfer;
}

DerivativesSink setDerivativesSink(DerivativesSink sink)
{
    std::swap(sink, processDerivativesSink);
    return sink;
}
