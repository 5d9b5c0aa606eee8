// faultChild: the import and the generation of the command-line tool on a
// file system that can be made to fail or to kill the process at a chosen
// call (tests/faultyFileSystem.h). The fault tests run it as a child process
// to see what a failing or interrupted save or generation leaves behind.
//
//     faultChild import FILE.ili MODEL
//     faultChild generate MODEL
//
// VANTREL_FAULT names the fault as FaultyFileSystem::parse reads it, e.g.
// rename:EIO (the first replacement fails with EIO, leaving both files alone)
// or rename:kill (SIGKILL when the first replacement is asked for, after the
// new text is complete and before it is put in place). Unset, the real file
// system does the work. Output and exit status are those of `vantrel import`
// and `vantrel generate`; a fault that cannot be read exits 2.
#include "app/cli/commandError.h"
#include "app/cli/modelCommands.h"
#include "tests/faultyFileSystem.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    std::unique_ptr<FaultyFileSystem> files;
    if (const char* fault = std::getenv("VANTREL_FAULT")) {
        try {
            files = std::make_unique<FaultyFileSystem>(FaultyFileSystem::parse(fault));
        } catch (const std::invalid_argument& e) {
            std::cerr << "faultChild: " << e.what() << "\n";
            return 2;
        }
    }
    std::unique_ptr<UseFileSystem> use;
    if (files)
        use = std::make_unique<UseFileSystem>(*files);

    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "import" && argc == 4)
        return commandStatus(std::cerr, [&] { return runImport(argv[2], argv[3], std::cout, std::cerr); });
    if (command == "generate" && argc == 3)
        return commandStatus(std::cerr, [&] { return runGenerate(argv[2], std::cout, std::cerr); });
    std::cerr << "usage: faultChild import FILE.ili MODEL | faultChild generate MODEL\n";
    return 2;
}
