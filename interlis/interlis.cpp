#include "interlis/interlis.h"

#include "basics/encoding.h"
#include "basics/qvex.h"
#include "interlis/parserActions.h"
#include "interlis/scanner.h"
#include "interlis/textInput.h"

#include <cstdio>
#include <utility>

int yyparse();

namespace {

// Closes the model file and detaches the scanner from it on every way out.
class OpenModelFile {
public:
    explicit OpenModelFile(std::FILE* f) : file(f), text(f) { scannerStart(file, &text); }
    ~OpenModelFile()
    {
        scannerStop();
        std::fclose(file);
    }
    OpenModelFile(const OpenModelFile&) = delete;
    OpenModelFile& operator=(const OpenModelFile&) = delete;

private:
    std::FILE* file;
    TextInput text;
};

} // namespace

TransferDef* readili(const std::string& path, DatenDefinitionFactory* factory)
{
    ParserState& S = parserState;
    delete S.currentTransfer;
    S.currentTransfer = nullptr;
    S.releaseUnattached();
    S.pending = nullptr;

    std::FILE* file = std::fopen(nativePath(path).c_str(), "rb");
    if (!file)
        throw EXili("EXili", 4,
                    ("Kann INTERLIS-Datenmodell Datei <" + path + "> nicht zum lesen \xF6" "ffnen").c_str(),
                    "", "readili", 719, "parse");

    int result;
    {
        OpenModelFile open(file);
        S.factory = factory;
        result = yyparse();
    }

    if (S.pending) {
        // The partly built transfer stays until the next read starts.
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
                    ("INTERLIS-Datenmodell Datei <" + path + "> nicht vollst\xE4ndig gelesen").c_str(),
                    "", "readili", 730, "parse");
    }
    TransferDef* transfer = S.currentTransfer;
    S.currentTransfer = nullptr;
    return transfer;
}

DerivativesSink setDerivativesSink(DerivativesSink sink)
{
    std::swap(sink, parserState.derivativesSink);
    return sink;
}
