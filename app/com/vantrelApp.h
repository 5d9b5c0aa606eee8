// The add-in executable's life: start-up, the two ways it is started, the
// message loop and the exit.
//
// Started by COM's object broker ("/Embedding" or "-Embedding", likewise
// "Automation"; compared case-sensitively) it registers the class factory of
// addin and serves calls until the last instance is released. Started in any
// other way (by a user, without switches) it writes the class registration
// under HKEY_CLASSES_ROOT and ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// How the process was started, from its command-line arguments (without the
// program name).
struct StartSwitches {
    bool embedding = false;
    bool automation = false;
};
StartSwitches parseSwitches(const std::vector<std::wstring>& arguments);

// The class registration of a user start, all under HKEY_CLASSES_ROOT.
struct RegistryEntry {
    std::string key;
    std::string value;  // the key's default value
};
std::vector<RegistryEntry> classRegistration(const std::string& serverPath);

// serverPath for LocalServer32: the short (8.3) form of the executable's path,
// its long form when there is no short form.
std::string registeredServerPath(const std::string& executablePath);

class CVantrelApp {
public:
    CVantrelApp() = default;
    CVantrelApp(const CVantrelApp&) = delete;
    CVantrelApp& operator=(const CVantrelApp&) = delete;

    // Initialises OLE (a single-threaded apartment), then either registers the
    // class factory (automation start) or writes the class registration
    // (user start). False when OLE cannot be initialised or the class factory
    // cannot be registered.
    bool InitInstance(HINSTANCE instance, const std::vector<std::wstring>& arguments);
    // Serves automation calls until the quit message (automation start);
    // returns at once in a user start. The process's exit code.
    int Run();
    // Withdraws the class factory and shuts OLE down.
    void ExitInstance();

private:
    std::string name;
    // The settings key (Software\<registryKey>\<name> under HKEY_CURRENT_USER);
    // nothing is stored under it.
    std::string registryKey;
    bool oleInitialised = false;
    bool serving = false;
    bool registrationFailed = false;
    DWORD factoryCookie = 0;
};
