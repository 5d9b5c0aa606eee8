// Fuzz target of the whole way from a model file to Rose and back: the input
// is read and imported into a new stand-in model (the import command, with
// the file chooser answering the input file), and that model is generated
// into a directory of this process (the model's INTERLIS "Directory"), whose
// files are removed after every run. The commands log what fails; a crash, a
// leak, a sanitizer report, an exception leaving a command or a hang is a
// finding.

#include "fuzz/support.h"

#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/roseHandles.h"
#include "rose/standin/standin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path dir = fuzzing::scratchDir("fuzz_import");
    // The component is named after the file: Fuzz.ili gives Fuzz.ili in out/.
    static const std::string file = (dir / "Fuzz.ili").string();
    static const fs::path out = [] {
        fs::create_directories(dir / "out");
        return dir / "out";
    }();

    fuzzing::writeInput(file, data, size);
    {
        auto rose = standin::Rose::create();
        RoseApplication app(RoseHandle::borrowed(rose->application()));
        app.activeModel().setToolProperty("INTERLIS", "Directory", out.string());
        importCommand(app, [](std::string& path) {
            path = file;
            return true;
        });
        generateCommand(app);
    }

    for (const auto& entry : fs::directory_iterator(out))
        fs::remove_all(entry.path());
    return 0;
}
