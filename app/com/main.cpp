// vantrel-addin: the add-in executable, a COM local server for Rose.

#include "app/com/vantrelApp.h"

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

CVantrelApp theApp;

std::vector<std::wstring> commandArguments()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list)
        return arguments;
    // Index 0 is the program name, which parseSwitches does not expect.
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(list[i]);
    // The list and its strings are one block, so a single call frees them; the arguments are
    // copies by now.
    LocalFree(list);
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!theApp.InitInstance(instance, commandArguments())) {
        // A failed start may already have initialised OLE, so the clean-up is needed here too.
        theApp.ExitInstance();
        return 1;
    }
    const int exitCode = theApp.Run();
    theApp.ExitInstance();
    return exitCode;
}
