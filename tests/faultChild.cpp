// faultChild: the import and the generation of the command-line tool, with a
// rename() that can be made to fail or to kill the process. The fault tests
// run it as a child process to see what a failing or interrupted replacement
// of a file leaves behind.
//
//     faultChild import FILE.ili MODEL
//     faultChild generate MODEL
//
// VANTREL_FAULT_RENAME=fail makes every rename fail with EIO, leaving both
// files alone; =kill ends the process with SIGKILL when the first rename is
// asked for, after the new text is complete and before it is put in place.
// Unset, rename works as usual. Output and exit status are those of
// `vantrel import` and `vantrel generate`.
#include "app/cli/modelCommands.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>

// Replaces the C library's rename for everything linked into this program.
extern "C" int rename(const char* from, const char* to) noexcept
{
    const char* fault = std::getenv("VANTREL_FAULT_RENAME");
    if (fault != nullptr && std::strcmp(fault, "fail") == 0) {
        errno = EIO;
        return -1;
    }
    if (fault != nullptr && std::strcmp(fault, "kill") == 0)
        std::raise(SIGKILL);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "import" && argc == 4)
        return runImport(argv[2], argv[3], std::cout, std::cerr);
    if (command == "generate" && argc == 3)
        return runGenerate(argv[2], std::cout, std::cerr);
    std::cerr << "usage: faultChild import FILE.ili MODEL | faultChild generate MODEL\n";
    return 2;
}
