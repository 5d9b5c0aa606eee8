// Fuzz target of the INTERLIS reader: the input is the text of a model file,
// read the way the import reads it (readTransfer), and a file that reads is
// checked as `check --strict` checks it. A read may fail with any error of
// the EXroot family; a crash, a leak, a sanitizer report, any other exception
// or a hang is a finding.

#include "fuzz/support.h"

#include "basics/qvex.h"
#include "import/readTransfer.h"
#include "interlis/iliDatDef.h"
#include "interlis/iliParser.h"
#include "interlis/strictCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = (fuzzing::scratchDir("fuzz_reader") / "input.ili").string();
    static yyerrListener listener;

    fuzzing::writeInput(file, data, size);
    DatenDefinitionFactory factory;
    try {
        StrictCheck check;
        std::unique_ptr<TransferDef> transfer(readTransfer(file, &factory, listener));
        check.findings(*transfer);
    } catch (const EXroot&) {
    }
    return 0;
}
