// Fuzz target of the model file: the input is loaded as a model file. Loading
// either fails with a ModelFileError or gives a model; a model is saved to
// another file, loaded again, and must be the same model (sameModel). A save
// or a second load that fails, a different model, a crash, a leak, a
// sanitizer report, any other exception or a hang is a finding.

#include "fuzz/support.h"

#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_modelfile: %s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = (fuzzing::scratchDir("fuzz_modelfile") / "input.json").string();
    static const std::string saved = (fuzzing::scratchDir("fuzz_modelfile") / "saved.json").string();

    fuzzing::writeInput(file, data, size);
    std::unique_ptr<standin::Rose> first;
    try {
        first = standin::loadModel(file);
    } catch (const standin::ModelFileError&) {
        return 0;
    }

    std::unique_ptr<standin::Rose> second;
    try {
        standin::saveModel(*first, saved);
        second = standin::loadModel(saved);
    } catch (const standin::ModelFileError& e) {
        finding("a loaded model does not save and load again", e.what());
    }
    std::string difference;
    if (!standin::sameModel(*first, *second, &difference))
        finding("the model saved and loaded again differs", difference);
    return 0;
}
