/*
 * Runs the executable in one of two ways, chosen by the command line. InitInstance initialises
 * OLE, then either registers the class factory or writes the registry entries that let COM find
 * the executable. Run pumps messages in the first case and only reports the outcome of the writes
 * in the second. ExitInstance goes by factoryCookie and oleInitialised to undo just what was done,
 * so it can also follow a failed start.
 */
#include "app/com/vantrelApp.h"

#include "app/com/addin.h"
#include "app/com/factoryRegistration.h"
#include "app/com/resource.h"

#include <ole2.h>

#include <vector>

namespace {

// The executable's path in its long form (COM starts the server by the short
// form that the registration holds).
std::string executablePath()
{
    std::vector<char> path(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        // A path that does not fit is cut and the buffer's size returned, so only a smaller length
        // proves it whole; otherwise the buffer doubles, from 260 to 520 and so on.
        length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    const std::string module(path.data(), length);
    std::vector<char> full(MAX_PATH);
    DWORD fullLength = GetLongPathNameA(module.c_str(), full.data(), static_cast<DWORD>(full.size()));
    // When the buffer is too small the result is the size needed, and the call is repeated; when
    // the conversion fails it is 0, and the module path is used as it is.
    if (fullLength >= full.size()) {
        full.resize(fullLength + 1);
        fullLength = GetLongPathNameA(module.c_str(), full.data(), static_cast<DWORD>(full.size()));
    }
    return fullLength > 0 && fullLength < full.size() ? std::string(full.data(), fullLength) : module;
}

// The folder is cut off first, so that a dot in a folder's name is not taken for the extension's:
// "C:\v1.2\a.b.exe" gives "a.b".
std::string fileTitle(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.erase(dot);
    return file;
}

std::string clsidText(const CLSID& clsid)
{
    wchar_t text[64];
    StringFromGUID2(clsid, text, 64);
    std::string ascii;
    // A GUID's text holds only braces, hyphens and hexadecimal digits, so narrowing each character
    // loses nothing.
    for (const wchar_t* c = text; *c; ++c)
        ascii += static_cast<char>(*c);
    return ascii;
}

bool writeDefaultValue(const std::string& key, const std::string& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    // The null value name addresses the key's default value; the size of a REG_SZ includes the
    // terminating null, hence the + 1.
    const LONG status = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

// Retries a call that Rose rejects because it is busy, as the framework's
// message filter does, for up to a minute; accepts every incoming call.
class BusyRetryFilter final : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMessageFilter)) {
            *object = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The filter is a static object that no Release may delete, so the counts are constants.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override
    {
        return SERVERCALL_ISHANDLED;
    }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsed, DWORD rejectType) override
    {
        constexpr DWORD giveUpAfter = 60000;
        // COM waits before the retry only for results of 100 or more; smaller ones make it retry
        // at once.
        constexpr DWORD retryAfter = 100;
        // elapsed counts milliseconds since the call was first made: a busy answer at 59999 is
        // retried, one at 60000 is not. An outright rejection is given up at once.
        if (rejectType == SERVERCALL_RETRYLATER && elapsed < giveUpAfter)
            return retryAfter;
        // -1 cancels the call, and its caller gets RPC_E_CALL_REJECTED.
        return static_cast<DWORD>(-1);
    }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
};

BusyRetryFilter busyRetryFilter;

}  // namespace

StartSwitches parseSwitches(const std::vector<std::wstring>& arguments)
{
    StartSwitches switches;
    for (const std::wstring& argument : arguments) {
        // Skips arguments without a switch character and a lone "/" or "-". Unknown switches set
        // nothing either, so a start with only those is a user start.
        if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-'))
            continue;
        const std::wstring flag = argument.substr(1);
        if (flag == L"Embedding")
            switches.embedding = true;
        else if (flag == L"Automation")
            switches.automation = true;
    }
    return switches;
}

std::vector<RegistryEntry> classRegistration(const std::string& serverPath)
{
    const std::string progId = addinProgId;
    const std::string clsidKey = "CLSID\\" + clsidText(CLSID_addin);
    // The first two entries lead from the ProgID to the CLSID, the others from the CLSID back to
    // the ProgID and on to the server's path.
    return {
        {progId, progId},
        {progId + "\\CLSID", clsidText(CLSID_addin)},
        {clsidKey, progId},
        {clsidKey + "\\ProgID", progId},
        {clsidKey + "\\InprocHandler32", "ole32.dll"},
        {clsidKey + "\\LocalServer32", serverPath},
    };
}

std::string registeredServerPath(const std::string& executable)
{
    std::vector<char> shortPath(MAX_PATH);
    DWORD length = GetShortPathNameA(executable.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length >= shortPath.size()) {
        shortPath.resize(length + 1);
        length = GetShortPathNameA(executable.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    }
    if (length > 0 && length < shortPath.size())
        return std::string(shortPath.data(), length);
    // No short form: the long path, quoted when it holds a blank so that the
    // object broker does not cut it there.
    if (executable.find(' ') != std::string::npos)
        return "\"" + executable + "\"";
    return executable;
}

bool CVantrelApp::InitInstance(HINSTANCE instance, const std::vector<std::wstring>& arguments)
{
    const std::string executable = executablePath();
    name = fileTitle(executable);

    if (FAILED(OleInitialize(nullptr))) {
        char text[512] = "";
        LoadStringA(instance, IDP_OLE_INIT_FAILED, text, sizeof text);
        MessageBoxA(nullptr, text, name.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    oleInitialised = true;
    // A message filter belongs to a thread in a single-threaded apartment, so it can be set only
    // after OleInitialize.
    CoRegisterMessageFilter(&busyRetryFilter, nullptr);

    registryKey = "Tessaro";

    const StartSwitches switches = parseSwitches(arguments);
    if (switches.embedding || switches.automation) {
        serving = true;
        // Set before the factory is registered, so that the release of a last lock cannot find it
        // unset and leave the message loop running.
        setStartedForAutomation(true);
        // Without the class factory no call can come: the server would wait
        // for ever.
        if (FAILED(registerAddinFactory(&factoryCookie))) {
            // A cookie of 0 tells ExitInstance that there is nothing to revoke.
            factoryCookie = 0;
            return false;
        }
        return true;
    }

    for (const RegistryEntry& entry : classRegistration(registeredServerPath(executable))) {
        // One failed write does not stop the others; Run turns it into exit code 1.
        if (!writeDefaultValue(entry.key, entry.value))
            registrationFailed = true;
    }
    return true;
}

int CVantrelApp::Run()
{
    if (!serving)
        return registrationFailed ? 1 : 0;
    MSG message;
    // Calls from other processes reach this apartment through its message queue, so the loop is
    // what delivers them. It ends on the quit message (0) and on an error (-1).
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

void CVantrelApp::ExitInstance()
{
    // The factory and the message filter are withdrawn while COM is still up. Clearing the cookie
    // and the flag makes a second call do nothing.
    if (factoryCookie) {
        CoRevokeClassObject(factoryCookie);
        factoryCookie = 0;
    }
    if (oleInitialised) {
        CoRegisterMessageFilter(nullptr, nullptr);
        OleUninitialize();
        oleInitialised = false;
    }
}
