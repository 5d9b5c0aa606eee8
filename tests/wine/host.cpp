// vantrel-wine-host: plays Rose for the add-in under Wine.
//
// Serves the Rose stand-in through real COM IDispatch objects, registers the
// add-in by starting it as a user does, lets COM start it as a local server
// and calls its commands with the stand-in's application object. Compares the
// results with what the Linux command-line tool made of the same files.
//
//     vantrel-wine-host --addin Z:\...\vantrel-addin.exe --data Z:\...\wine-test
//
// The data folder holds ili\ (the INTERLIS files), linux\ (the models the
// Linux tool imported from them, one <name>.json each) and linux-gen\ (what
// the Linux tool generated from linux\Wanderwege.json); the host works in
// work\, which it expects to be empty or missing. One line per check on
// standard output, then a summary; exit status 1 when a check failed.
//
//     vantrel-wine-host --addin EXE --bench import --file Z:\...\M.ili [--reference Z:\...\M.json]
//     vantrel-wine-host --addin EXE --bench generate --file Z:\...\M.json
//
// Benchmark mode (bench/addin_bench.py): registers the add-in, makes one
// instance and runs one command on one file, timed; the generation loads the
// model file into the stand-in first, untimed. Checks the result (with a
// reference model, the import must build it), then prints one line
// "bench command=... calls=N objects=N ms=T serving_ms=T host_cpu_ms=T
// activation_ms=T load_ms=T" (milliseconds; host_cpu_ms is this process's user and kernel time
// during the command, -1 when unknown).

#include "app/com/addin.h"
#include "app/com/vantrelApp.h"
#include "rose/com/comDispatch.h"
#include "rose/roseHandles.h"
#include "rose/modelfile/modelFile.h"
#include "rose/standin/standin.h"

#include <windows.h>
#include <ole2.h>
#include <tlhelp32.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- checks -----------------------------------------------------------------

int checkCount = 0;
// Decides the exit status. It is raised in check alone; the watchdog, which runs on another
// thread, prints it plus one and ends the process instead of changing it.
int failureCount = 0;

// Gives ok back so that a caller can stop when the following steps depend on the result, such as
// calls on an instance that was not created. The detail appears on failure only, but callers build
// it every time, so it must be computable in the good case too.
bool check(bool ok, const std::string& name, const std::string& detail = {})
{
    ++checkCount;
    if (!ok)
        ++failureCount;
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name.c_str(), detail.empty() || ok ? "" : ": ",
                ok ? "" : detail.c_str());
    // Flushed line by line, so the checks made so far can be seen even if a later step hangs.
    std::fflush(stdout);
    return ok;
}

std::string hex(HRESULT value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "[" + line + "]";
    return text.empty() ? "(nothing)" : text;
}

// ---- waiting while serving COM ------------------------------------------------
// The host is a single-threaded apartment: whenever it waits, it must go on
// dispatching messages, or calls from the add-in (releases at its exit) stall.

void dispatchPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// True when handle is signalled within milliseconds; no handle: just waits.
bool waitServing(HANDLE handle, DWORD milliseconds)
{
    // The end is fixed once. Time spent on dispatching messages counts against it, so a steady
    // stream of calls from the add-in cannot stretch the wait.
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= end ? 0 : static_cast<DWORD>(end - now);
        // Wakes for the handle or for a message. With a handle, WAIT_OBJECT_0 means the handle and
        // WAIT_OBJECT_0 + 1 a message; without one, WAIT_OBJECT_0 itself means a message, which is
        // why the test below asks for the handle first.
        const DWORD status = MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : nullptr, FALSE, left,
                                                       QS_ALLINPUT);
        if (handle && status == WAIT_OBJECT_0)
            return true;
        dispatchPending();
        // When the time has run out, the last pass waits 0 ms. The handle is still tested and
        // pending messages are still dispatched once before the answer is false.
        if (left == 0 || status == WAIT_TIMEOUT)
            return false;
    }
}

// ---- the stand-in's objects over COM --------------------------------------------

// {6A1E4F2B-3C7D-4E8A-9B51-0D2C7F3A8E64}: answered only by the host's own objects.
const IID IID_HostObject = {0x6A1E4F2B, 0x3C7D, 0x4E8A, {0x9B, 0x51, 0x0D, 0x2C, 0x7F, 0x3A, 0x8E, 0x64}};

class HostObject;
// One COM object per stand-in object, so that COM's identity (and with it the
// add-in's comparison of handles) matches the stand-in's.
std::map<const void*, HostObject*> liveObjects;
// Counts calls of Invoke, including those that are refused. Questions for dispatch ids are counted
// apart in namesAsked. The counters run through the whole program, so a check compares the values
// before and after its command.
uint64_t incomingCalls = 0;
uint64_t objectsMade = 0;  // COM objects handed out for stand-in objects

IDispatch* hostDispatch(const DispatchRef& target);

// Performance counter ticks spent in the stand-in answering calls (the part
// of a command's time that is Rose's own work).
int64_t servingTicks = 0;

int64_t ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double milliseconds(int64_t tickCount)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(tickCount) / static_cast<double>(frequency.QuadPart);
}

// User and kernel time of a process so far (under Wine only this process's
// own figures are right), in milliseconds; -1 when unknown.
double processCpuMs(HANDLE process)
{
    FILETIME created, ended, kernel, user;
    if (!process || !GetProcessTimes(process, &created, &ended, &kernel, &user))
        return -1;
    // A FILETIME counts units of 100 ns in two halves of 32 bits. Dividing by 10000 gives
    // milliseconds: 2,500,000 units are 250 ms.
    const auto value = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return value(kernel) + value(user);
}

// Adds the time from its construction to its end to servingTicks.
class ServingClock {
public:
    // The time is added in the destructor, so a call that ends in an exception is counted like any
    // other. Copying is ruled out because a copy would add the same time a second time.
    ServingClock() : start(ticks()) {}
    ServingClock(const ServingClock&) = delete;
    ServingClock& operator=(const ServingClock&) = delete;
    ~ServingClock() { servingTicks += ticks() - start; }

private:
    int64_t start;
};

// How often the add-in asked for the dispatch id of each name.
std::map<std::string, int> namesAsked;

class HostObject final : public IDispatch {
public:
    // The parameter has been moved from when key is set, hence this->target. That works because
    // target is declared before key in the class and is therefore initialized first.
    explicit HostObject(DispatchRef target) : target(std::move(target)), key(this->target->identity())
    {
        // The map holds a plain pointer without a reference. An entry of its own would keep the
        // object alive for ever and the checks for released objects would not work.
        liveObjects[key] = this;
        ++objectsMade;
    }
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    ~HostObject() { liveObjects.erase(key); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IID_HostObject gets the same pointer as IDispatch. fromVariant reads it back as a
        // HostObject, which relies on IDispatch being the single base of this class.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_HostObject)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A plain counter is enough, because the host is a single-threaded apartment and COM delivers
    // the calls from the add-in on the thread that made the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local variable, since the member can no longer be read after
        // delete this.
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    // Rose is called by dispatch id; the members whose id is not known
    // (Documentation) are asked for by name, one name a call.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // Every id is filled before the first return, so a caller finds DISPID_UNKNOWN for each
        // name whatever the reason for the refusal.
        for (UINT i = 0; ids && i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (!names || !ids || count != 1)
            return DISP_E_UNKNOWNNAME;
        const std::string name = rosecom::fromWide(names[0]);
        ++namesAsked[name];
        try {
            ids[0] = target->memberId(name);
        } catch (const AutomationError&) {
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argumentError) override
    {
        ++incomingCalls;
        // A put is tested first, then a method; what is left is a get. A caller may combine
        // DISPATCH_METHOD and DISPATCH_PROPERTYGET when it cannot tell them apart, and that counts
        // as a method.
        CallKind kind = CallKind::Get;
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
            kind = CallKind::Put;
        else if (flags & DISPATCH_METHOD)
            kind = CallKind::Method;
        if (kind == CallKind::Put &&
            (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_PARAMNOTFOUND;
        if (kind != CallKind::Put && params->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;

        // Positional arguments from the last to the first; a put's value
        // (the named argument, first in rgvarg) goes last.
        std::vector<Variant> args;
        const UINT named = params->cNamedArgs;
        // In a put with one index, rgvarg[0] is the value and rgvarg[1] the index: cArgs is 2 and
        // named is 1, so the loop takes rgvarg[1] and the value follows below, giving index,
        // value. A method with two arguments runs through rgvarg[1] and rgvarg[0]. Using i - 1
        // keeps the unsigned counter from passing below zero.
        for (UINT i = params->cArgs; i > named; --i) {
            if (!fromVariant(params->rgvarg[i - 1], args)) {
                // The reported position is the index in rgvarg, which counts from the last
                // argument, and not the position in args.
                if (argumentError)
                    *argumentError = i - 1;
                return DISP_E_TYPEMISMATCH;
            }
        }
        if (named == 1 && !fromVariant(params->rgvarg[0], args)) {
            if (argumentError)
                *argumentError = 0;
            return DISP_E_TYPEMISMATCH;
        }

        try {
            const ServingClock clock;
            Variant value = target->invoke(member, kind, args);
            if (result)
                toVariant(value, *result);
        } catch (const AutomationError& e) {
            if (exception) {
                *exception = EXCEPINFO{};
                exception->bstrSource = rosecom::toBstr("Rose stand-in");
                exception->bstrDescription = rosecom::toBstr(e.description());
                exception->scode = E_FAIL;
            }
            return DISP_E_EXCEPTION;
        }
        return S_OK;
    }

    DispatchRef target;

private:
    static bool fromVariant(VARIANTARG& given, std::vector<Variant>& args)
    {
        VARIANTARG value;
        VariantInit(&value);
        // Follows a reference (VT_BYREF) to the value behind it and makes a copy, so the switch
        // needs to know the plain types only. The copy is owned here and is cleared at the end on
        // every path, also for a type that is refused.
        if (FAILED(VariantCopyInd(&value, &given)))
            return false;
        bool ok = true;
        switch (value.vt) {
        case VT_EMPTY:
            args.emplace_back();
            break;
        case VT_BSTR:
            args.push_back(Variant::ofText(rosecom::fromBstr(value.bstrVal)));
            break;
        case VT_I2:
            args.push_back(Variant::ofShort(value.iVal));
            break;
        case VT_I4:
            args.push_back(Variant::ofLong(value.lVal));
            break;
        case VT_BOOL:
            args.push_back(Variant::ofFlag(value.boolVal != VARIANT_FALSE));
            break;
        case VT_DISPATCH: {
            // The add-in hands back objects it got from here.
            HostObject* own = nullptr;
            if (!value.pdispVal) {
                args.push_back(Variant::ofObject({}));
            } else if (SUCCEEDED(value.pdispVal->QueryInterface(IID_HostObject, reinterpret_cast<void**>(&own)))) {
                args.push_back(Variant::ofObject(own->target));
                own->Release();
            } else {
                ok = false;
            }
            break;
        }
        default:
            ok = false;
        }
        VariantClear(&value);
        return ok;
    }

    // Fills a VARIANT that the caller will clear: text is a newly allocated BSTR, and an object
    // carries the reference that hostDispatch added. A null object stays VT_DISPATCH with a null
    // pointer, so the add-in can tell it from an empty value.
    static void toVariant(const Variant& value, VARIANT& out)
    {
        VariantInit(&out);
        switch (value.type) {
        case Variant::Type::Empty:
            break;
        case Variant::Type::Text:
            out.vt = VT_BSTR;
            out.bstrVal = rosecom::toBstr(value.text);
            break;
        case Variant::Type::Short:
            out.vt = VT_I2;
            out.iVal = static_cast<SHORT>(value.number);
            break;
        case Variant::Type::Long:
            out.vt = VT_I4;
            out.lVal = value.number;
            break;
        case Variant::Type::Flag:
            out.vt = VT_BOOL;
            out.boolVal = value.flag ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case Variant::Type::Object:
            out.vt = VT_DISPATCH;
            out.pdispVal = value.object ? hostDispatch(value.object) : nullptr;
            break;
        }
    }

    // Begins at 1 for whoever creates the object. hostDispatch therefore returns a new object as
    // it is and calls AddRef on one it found.
    ULONG references = 1;
    const void* key;
};

// The COM object of a stand-in object, with a reference for the caller.
IDispatch* hostDispatch(const DispatchRef& target)
{
    const auto found = liveObjects.find(target->identity());
    if (found != liveObjects.end()) {
        found->second->AddRef();
        return found->second;
    }
    return new HostObject(target);
}

// Owns one COM reference.
class ComRef {
public:
    ComRef() = default;
    // Takes over the reference it is given and does not add one, which fits hostDispatch, whose
    // result already carries a reference for its caller.
    explicit ComRef(IDispatch* object) : object(object) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }
    void reset()
    {
        if (object)
            object->Release();
        object = nullptr;
    }
    IDispatch* get() const { return object; }
    // For functions that write a new pointer. What was held is released first, because the
    // function overwrites the pointer without looking at it.
    IDispatch** out()
    {
        reset();
        return &object;
    }

private:
    IDispatch* object = nullptr;
};

// Rose as the add-in sees it: a stand-in and its application's COM object.
struct HostedRose {
    explicit HostedRose(std::unique_ptr<standin::Rose> model) : rose(std::move(model))
    {
        *application.out() = hostDispatch(DispatchRef::share(rose->application()));
    }
    HostedRose(const HostedRose&) = delete;
    HostedRose& operator=(const HostedRose&) = delete;
    ~HostedRose()
    {
        application.reset();
        rose.reset();
    }
    std::unique_ptr<standin::Rose> rose;
    ComRef application;
};

// ---- calling the add-in ------------------------------------------------------------

void watch(const std::string& step, DWORD milliseconds = 60000);
// One minute is plenty for the checks. The benchmark raises it to 600000, ten minutes, since its
// files may be large; the other watched steps keep their own limit.
DWORD callMilliseconds = 60000;  // how long a command call may take

const char* memberName(DISPID member)
{
    return member == addinid::importIli ? "importIli" : member == addinid::OnGenerateCode ? "OnGenerateCode" : "a member";
}

struct CallResult {
    HRESULT status = E_FAIL;
    std::string description;
    // A starting value that no call with one or two arguments can report, so an index of 0 written
    // by the add-in can be told from none written.
    UINT argumentError = 99;
};

// args are in the order of rgvarg, the last argument first. They are taken by value because
// DISPPARAMS wants a pointer to changeable elements; what they refer to stays the caller's and is
// not cleared here.
CallResult invoke(IDispatch* addin, DISPID member, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD)
{
    DISPPARAMS params{};
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(args.size());
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    CallResult call;
    watch(std::string("the call of ") + memberName(member) + " (dispatch id " + std::to_string(member) + ")",
          callMilliseconds);
    // Returns when the command has ended. Until then COM dispatches the add-in's calls into Rose
    // on this same thread, so HostObject::Invoke runs nested within this line.
    call.status = addin->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception,
                                &call.argumentError);
    watch({});
    if (exception.bstrDescription)
        call.description = rosecom::fromBstr(exception.bstrDescription);
    // The receiver of an EXCEPINFO owns its three strings. SysFreeString accepts null, so those
    // that were not filled need no test.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
    return call;
}

VARIANT objectArgument(IDispatch* object)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;  // borrowed for the call
    return v;
}

CallResult command(IDispatch* addin, DISPID member, const HostedRose& rose)
{
    return invoke(addin, member, {objectArgument(rose.application.get())});
}

HRESULT createAddin(ComRef& addin)
{
    CLSID clsid{};
    HRESULT status = CLSIDFromProgID(L"Vantrel.addin", &clsid);
    if (FAILED(status))
        return status;
    // Watched because COM waits for the started program to register its class factory, and a
    // program that shows a message box instead would hold up this call. The watch is lifted
    // whether or not an instance came back.
    watch("CoCreateInstance of Vantrel.addin");
    status = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(addin.out()));
    watch({});
    return status;
}

// ---- files, registry, processes ------------------------------------------------------

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as the empty string. Callers that compare two files must
    // therefore test for empty as well, or two missing files would count as equal.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The default value of a key under HKEY_CLASSES_ROOT; false when there is none.
bool classesValue(const std::string& key, std::string& value)
{
    char buffer[1024];
    LONG size = sizeof buffer;
    // size goes in as the room in the buffer and comes back as the length of the value. A value
    // that does not fit is an error and reads as missing.
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    value.assign(buffer);
    return true;
}

// Brings the registry to the state before a first start. The results are not looked at, since the
// keys may well be missing.
void removeRegistration()
{
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Vantrel.addin");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{CF03D59F-AFFF-410F-8D80-078A380BF00E}");
}

std::string lower(std::string text)
{
    // Changes A to Z and nothing else. A letter beyond ASCII stays as it is, so two paths that
    // differ in the case of an umlaut compare as different.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
// name.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string shortPath(const std::string& path)
{
    char buffer[MAX_PATH];
    // When the buffer is too small the function returns the size it would need, so a length of
    // MAX_PATH or more is a failure like 0. Both give the empty string, and checkRegistration then
    // expects the path as it was given.
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string longPath(const std::string& path)
{
    char buffer[MAX_PATH];
    const DWORD length = GetLongPathNameA(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string addinPath;
std::string unregisteredPath;   // the add-in whose class factory COM refuses

// Processes running the add-in (by its long or its short file name).
std::vector<DWORD> serverProcesses()
{
    std::vector<DWORD> found;
    // Both names are needed: the registration is expected to hold the short path, so a server that
    // COM starts may be listed under the short file name, while one started by startAddin uses the
    // name given on the command line.
    const std::string names[] = {lower(fileName(addinPath)), lower(fileName(shortPath(addinPath)))};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size of the structure has been filled in before.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        const std::string name = lower(entry.szExeFile);
        if (name == names[0] || name == names[1])
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// The parent of the (first) add-in process.
DWORD serverParent()
{
    // The answer is 0 when no add-in runs. checkServer uses it only to print whether the server
    // could inherit the host's environment, and with it VANTREL_IMPORT_FILE.
    const std::vector<DWORD> servers = serverProcesses();
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (servers.empty() || snapshot == INVALID_HANDLE_VALUE)
        return parent;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == servers[0])
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

// Waits, serving COM, until no add-in process is left.
bool serversEnd(DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!serverProcesses().empty()) {
        if (GetTickCount64() >= end)
            return false;
        // Looks again every 100 ms. Sleeping without serving messages would block the add-in's
        // last releases, and it would not end.
        waitServing(nullptr, 100);
    }
    return true;
}

// started without ended means that the program was still running when the wait was over. The exit
// code is valid only together with ended.
struct Started {
    bool started = false;
    bool ended = false;
    DWORD exitCode = 0;
    PROCESS_INFORMATION process{};
};

// Starts the program with arguments; waits up to milliseconds for its end
// (0: does not wait). The caller closes the handles.
Started startProgram(const std::string& program, const std::string& arguments, DWORD milliseconds)
{
    Started s;
    // The quotes keep a path with blanks in one piece. CreateProcessA may write into the command
    // line, hence a string of its own and data() instead of c_str().
    std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    s.started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &s.process) != 0;
    if (s.started && milliseconds > 0) {
        s.ended = waitServing(s.process.hProcess, milliseconds);
        if (s.ended)
            GetExitCodeProcess(s.process.hProcess, &s.exitCode);
    }
    return s;
}

Started startAddin(const std::string& arguments, DWORD milliseconds)
{
    return startProgram(addinPath, arguments, milliseconds);
}

void closeProcess(Started& s)
{
    if (!s.started)
        return;
    // A program that is still running is ended by force, so that a failed check does not leave a
    // server behind that the following checks would count or connect to. Clearing started makes a
    // second call do nothing.
    if (WaitForSingleObject(s.process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(s.process.hProcess, 1);
    CloseHandle(s.process.hThread);
    CloseHandle(s.process.hProcess);
    s.started = false;
}

// ---- a step that does not end --------------------------------------------------------------
// A dialog or message box shown by mistake would wait for ever (there is no
// display). The watchdog ends the run with a failure instead, and the add-in
// processes with it.

CRITICAL_SECTION watchLock;
// Written by the main thread and read by the watchdog, together with the deadline; both are
// touched only while watchLock is held.
std::string watchedStep;
ULONGLONG watchDeadline = 0;  // 0: nothing watched

void killServers();

DWORD WINAPI watchdog(void*)
{
    for (;;) {
        Sleep(200);
        EnterCriticalSection(&watchLock);
        const bool overdue = watchDeadline != 0 && GetTickCount64() > watchDeadline;
        // The step is copied under the lock and printed after leaving it, so the main thread is
        // not kept waiting for the output.
        const std::string step = watchedStep;
        LeaveCriticalSection(&watchLock);
        if (overdue) {
            // The step that hangs is counted as one more check and one more failure, since the
            // main thread will not get to report it.
            std::printf("FAIL %s: no answer in time\n%d checks, %d failed\n", step.c_str(), checkCount + 1,
                        failureCount + 1);
            std::fflush(stdout);
            killServers();
            // Ends the whole process from this thread, because the main thread is stuck in a call
            // that does not return. The servers are ended before, as nothing would be left to do
            // it afterwards.
            ExitProcess(1);
        }
    }
}

void startWatchdog()
{
    // The lock must exist before the first call of watch, which is why main starts the watchdog
    // ahead of any check or benchmark. Closing the handle does not end the thread; it runs as long
    // as the process.
    InitializeCriticalSection(&watchLock);
    CloseHandle(CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr));
}

// Watches one step: the run fails when it has not ended after milliseconds;
// the next call replaces it (an empty step: nothing watched).
void watch(const std::string& step, DWORD milliseconds)
{
    // The step and its deadline change together under the lock, so the watchdog cannot combine the
    // name of one step with the time of another.
    EnterCriticalSection(&watchLock);
    watchedStep = step;
    watchDeadline = step.empty() ? 0 : GetTickCount64() + milliseconds;
    LeaveCriticalSection(&watchLock);
}

void killServers()
{
    for (DWORD id : serverProcesses()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
        if (process) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
}

// ---- the checks --------------------------------------------------------------------------

std::string dataDir;
std::string workDir;

const char* const clsidKey = "CLSID\\{CF03D59F-AFFF-410F-8D80-078A380BF00E}";

void checkRegistration()
{
    // Starts from an empty registry, or entries left by an earlier run would make a start that
    // registers nothing look right.
    removeRegistration();
    std::string value;
    check(!classesValue("Vantrel.addin", value), "registry: no registration before the first start");

    // The switches compare case-sensitively: this is a user start.
    Started lowerCase = startAddin("-embedding", 30000);
    check(lowerCase.ended && lowerCase.exitCode == 0, "start with -embedding (small letters) is a user start and ends",
          lowerCase.ended ? "exit code " + std::to_string(lowerCase.exitCode) : "still running after 30 s");
    closeProcess(lowerCase);
    check(classesValue("Vantrel.addin", value), "start with -embedding registered the class");

    // Removed again, so that the entries checked below must come from the start without switches
    // and not from the one with -embedding. What that start writes is left in place: createAddin
    // needs it to find the class.
    removeRegistration();
    Started user = startAddin("", 30000);
    check(user.ended && user.exitCode == 0, "start without switches ends with exit code 0",
          user.ended ? "exit code " + std::to_string(user.exitCode) : "still running after 30 s");
    closeProcess(user);

    const std::string expectedServer = shortPath(addinPath);
    const struct {
        std::string key;
        std::string value;
    } entries[] = {
        {"Vantrel.addin", "Vantrel.addin"},
        {"Vantrel.addin\\CLSID", "{CF03D59F-AFFF-410F-8D80-078A380BF00E}"},
        {clsidKey, "Vantrel.addin"},
        {std::string(clsidKey) + "\\ProgID", "Vantrel.addin"},
        {std::string(clsidKey) + "\\InprocHandler32", "ole32.dll"},
        {std::string(clsidKey) + "\\LocalServer32", expectedServer.empty() ? addinPath : expectedServer},
    };
    for (const auto& entry : entries) {
        std::string found;
        const bool present = classesValue(entry.key, found);
        check(present && found == entry.value, "registry: HKCR\\" + entry.key + " = " + entry.value,
              present ? "found " + found : "missing");
    }
    std::string server;
    classesValue(std::string(clsidKey) + "\\LocalServer32", server);
    // The registered path may be a short one, so it is expanded before it is compared, and the
    // case of ASCII letters is ignored as Windows does with file names.
    check(lower(longPath(server)) == lower(addinPath), "registry: LocalServer32 names the add-in executable",
          server + " is " + longPath(server));

    CLSID clsid{};
    const CLSID expected = {0xCF03D59F, 0xAFFF, 0x410F, {0x8D, 0x80, 0x07, 0x8A, 0x38, 0x0B, 0xF0, 0x0E}};
    // Asks COM instead of reading the key, since this is the way a client such as createAddin gets
    // from the name to the class.
    check(SUCCEEDED(CLSIDFromProgID(L"Vantrel.addin", &clsid)) && IsEqualCLSID(clsid, expected),
          "CLSIDFromProgID(Vantrel.addin) answers the add-in's CLSID");
}

void checkDispatch(IDispatch* addin)
{
    UINT typeInfos = 99;
    check(SUCCEEDED(addin->GetTypeInfoCount(&typeInfos)) && typeInfos == 0, "GetTypeInfoCount is 0",
          std::to_string(typeInfos));

    // Names are expected to match in any case, but only as a whole: "importIl" lacks one letter of
    // a known name and must be refused like the unknown "exportIli".
    const struct {
        const wchar_t* name;
        const char* shown;
        HRESULT status;
        DISPID id;
    } names[] = {
        {L"importIli", "importIli", S_OK, 1},
        {L"IMPORTILI", "IMPORTILI", S_OK, 1},
        {L"OnGenerateCode", "OnGenerateCode", S_OK, 2},
        {L"ongeneratecode", "ongeneratecode", S_OK, 2},
        {L"exportIli", "exportIli", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {L"importIl", "importIl", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const auto& n : names) {
        LPOLESTR name = const_cast<LPOLESTR>(n.name);
        // Neither a valid id nor DISPID_UNKNOWN, so a refusal passes only if the add-in really
        // wrote the id.
        DISPID id = 12345;
        const HRESULT status = addin->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        check(status == n.status && id == n.id, std::string("GetIDsOfNames(") + n.shown + ")",
              hex(status) + ", id " + std::to_string(id));
    }

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"Rose");
    // Each call is wrong in one way and must be refused before a command starts. The index of the
    // wrong argument is checked for the type mismatches alone, the cases where Invoke reports one.
    const struct {
        const char* name;
        DISPID member;
        std::vector<VARIANT> args;
        WORD flags;
        HRESULT status;
        bool argumentErrorZero;
    } calls[] = {
        {"Invoke of dispatch id 3", 3, {number}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, false},
        {"Invoke of dispatch id 0", 0, {number}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND, false},
        {"Invoke of importIli as a property get", 1, {number}, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, false},
        {"Invoke of importIli without an argument", 1, {}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT, false},
        {"Invoke of OnGenerateCode with two arguments", 2, {number, number}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT,
         false},
        {"Invoke of importIli with a number", 1, {number}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH, true},
        {"Invoke of OnGenerateCode with a text", 2, {text}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH, true},
    };
    for (const auto& c : calls) {
        const CallResult r = invoke(addin, c.member, c.args, c.flags);
        check(r.status == c.status && (!c.argumentErrorZero || r.argumentError == 0), c.name,
              hex(r.status) + ", argument error " + std::to_string(r.argumentError));
    }
    // Cleared once and after the loop: the table and the argument lists hold plain copies of this
    // VARIANT that share its string.
    VariantClear(&text);
}

std::string dataPath(const std::string& relative) { return dataDir + "\\" + relative; }
std::string workPath(const std::string& relative) { return workDir + "\\" + relative; }

// A model that cannot be loaded is recorded as a failure and gives null. checkImport tests for
// that before it compares, so the import itself is still run and checked.
std::unique_ptr<standin::Rose> loadReference(const std::string& name)
{
    try {
        return standin::loadModel(dataPath("linux\\" + name + ".json"));
    } catch (const standin::ModelFileError& e) {
        check(false, "load the Linux model of " + name, e.what());
    }
    return nullptr;
}

void checkImport(IDispatch* addin, const std::string& name)
{
    std::unique_ptr<standin::Rose> reference = loadReference(name);
    HostedRose rose(standin::Rose::create());
    // The counters are never set back, so the values before the command are kept and the
    // differences belong to this import.
    const uint64_t callsBefore = incomingCalls;
    const int documentationAsked = namesAsked["Documentation"];
    const ULONGLONG start = GetTickCount64();
    const CallResult r = command(addin, addinid::importIli, rose);
    const ULONGLONG took = GetTickCount64() - start;
    check(r.status == S_OK, "importIli of " + name + ".ili succeeds", hex(r.status) + " " + r.description);
    check(rose.rose->log().empty(), "importIli of " + name + ".ili logs nothing", joined(rose.rose->log()));
    std::string difference;
    check(reference && standin::sameModel(*reference, *rose.rose, &difference),
          "importIli of " + name + ".ili builds the model the Linux tool builds", difference);
    // The file's comments are the elements' documentation, set through COM
    // with the dispatch id asked for by name at most once.
    check(standin::outline(*rose.rose).find("\n  documentation \"") != std::string::npos,
          "importIli of " + name + ".ili sets the documentation of its elements");
    // The limit also allows 0, for a server that learned the id in an earlier import and has kept
    // it.
    check(namesAsked["Documentation"] - documentationAsked <= 1,
          "importIli of " + name + ".ili asks for the dispatch id of Documentation at most once",
          std::to_string(namesAsked["Documentation"] - documentationAsked) + " times");
    std::printf("     (%llu calls into Rose in %llu ms)\n",
                static_cast<unsigned long long>(incomingCalls - callsBefore), static_cast<unsigned long long>(took));
    // The one object left is the application that HostedRose itself holds. Any more are objects
    // the add-in received and did not release, and size() - 1 is their number.
    check(liveObjects.size() == 1, "importIli of " + name + ".ili released every Rose object it got",
          std::to_string(liveObjects.size() - 1) + " still referenced");
}

void checkCancelledImport(IDispatch* addin)
{
    HostedRose rose(standin::Rose::create());
    const std::unique_ptr<standin::Rose> fresh = standin::Rose::create();
    const CallResult r = command(addin, addinid::importIli, rose);
    check(r.status == S_OK, "importIli with a cancelled dialog succeeds", hex(r.status) + " " + r.description);
    check(rose.rose->log().empty(), "importIli with a cancelled dialog logs nothing", joined(rose.rose->log()));
    std::string difference;
    check(standin::sameModel(*fresh, *rose.rose, &difference), "importIli with a cancelled dialog adds nothing",
          difference);
}

std::unique_ptr<standin::Rose> loadWorkModel(const std::string& relative)
{
    try {
        return standin::loadModel(workPath(relative));
    } catch (const standin::ModelFileError& e) {
        check(false, "load " + relative, e.what());
    }
    // The failure has been recorded; an empty model in place of null lets HostedRose be built and
    // the remaining checks fail one by one.
    return standin::Rose::create();
}

// round is empty for the first generation and otherwise a phrase for the names of the checks. It
// also decides which log is expected, so the call with the empty round must come first, while the
// target does not exist yet.
void checkGeneration(IDispatch* addin, const std::string& round)
{
    HostedRose rose(loadWorkModel("gen\\Wanderwege.json"));
    const CallResult r = command(addin, addinid::OnGenerateCode, rose);
    const std::string target = workPath("gen\\Wanderwege.ili");
    check(r.status == S_OK, "OnGenerateCode " + round + "succeeds", hex(r.status) + " " + r.description);
    // The first round writes the file; the later ones write the same text,
    // which leaves the file as it is.
    std::vector<std::string> expected = {"INTERLIS: erstelle *" + target + "*"};
    if (!round.empty())
        expected.push_back("INTERLIS: Datei <" + target + "> ist unver\xE4ndert, nicht ersetzt.");
    check(rose.rose->log() == expected, "OnGenerateCode " + round + "logs the file it writes",
          joined(rose.rose->log()));
    const std::string written = readFile(target);
    const std::string reference = readFile(dataPath("linux-gen\\Wanderwege.ili"));
    // Tested for content as well, because a target and a reference that are both missing would
    // each read as empty and compare equal.
    check(!written.empty() && written == reference,
          "OnGenerateCode " + round + "writes the bytes the Linux tool writes",
          std::to_string(written.size()) + " bytes against " + std::to_string(reference.size()));
    // The comments come from the documentation, read through COM.
    check(written.rfind("!! Wanderwege: ", 0) == 0,
          "OnGenerateCode " + round + "writes the documentation as comments");
    check(isDirectory(workPath("gen\\bak")), "OnGenerateCode " + round + "made the bak directory");
    check(liveObjects.size() == 1, "OnGenerateCode " + round + "released every Rose object it got",
          std::to_string(liveObjects.size() - 1) + " still referenced");
}

void checkFailedGeneration(IDispatch* addin)
{
    HostedRose rose(loadWorkModel("gen\\Wanderwege.json"));
    // A directory that does not exist: it is named (never made, and no
    // temporary file or bak directory is tried in it). The umlaut crosses the
    // seam both ways (property in, log line out).
    const std::string missing = workPath("f\xE4hlt");
    RoseApplication app(RoseHandle::borrowed(rose.rose->application()));
    app.activeModel().setToolProperty("INTERLIS", "Directory", missing);
    const CallResult r = command(addin, addinid::OnGenerateCode, rose);
    check(r.status == S_OK, "OnGenerateCode into a missing directory returns normally",
          hex(r.status) + " " + r.description);
    const std::vector<std::string> expected = {
        "INTERLIS: erstelle *" + missing + "\\Wanderwege.ili*",
        "INTERLIS: ??? kann Datei <" + missing + "\\Wanderwege.ili> nicht schreiben: das Verzeichnis <" + missing +
            "> gibt es nicht"};
    check(rose.rose->log() == expected, "OnGenerateCode into a missing directory names the directory",
          joined(rose.rose->log()));
}

void checkRejectedCall(IDispatch* addin)
{
    // The model object stands in for the application: Rose rejects the
    // add-in's first call (activeModel), and that error ends the command.
    HostedRose rose(standin::Rose::create());
    std::string rejection;
    try {
        RoseApplication(RoseHandle::borrowed(rose.rose->model())).activeModel();
    } catch (const AutomationError& e) {
        rejection = e.description();
    }
    // Declared after rose, so it is released first, while the model it refers to still exists.
    ComRef model(hostDispatch(DispatchRef::share(rose.rose->model())));
    const CallResult r = invoke(addin, addinid::OnGenerateCode, {objectArgument(model.get())});
    check(!rejection.empty() && r.status == DISP_E_EXCEPTION && r.description == rejection,
          "OnGenerateCode with a call Rose rejects fails with Rose's description",
          hex(r.status) + " [" + r.description + "] against [" + rejection + "]");
    check(rose.rose->log().empty(), "OnGenerateCode with a call Rose rejects logs nothing", joined(rose.rose->log()));
}

void setImportFile(const std::string& value)
{
    // Changes the environment of the host. A program started later inherits it, but a server that
    // is already running keeps what it had, so this has to be called before the instance that is
    // to use it is created.
    SetEnvironmentVariableA("VANTREL_IMPORT_FILE", value.c_str());
}

void checkServer()
{
    const std::string wanderwege = dataPath("ili\\Wanderwege.ili");
    setImportFile(wanderwege);

    // A server left over from an earlier run would serve the instance with its old environment,
    // and the counts of processes below would be wrong.
    check(serverProcesses().empty(), "no add-in process runs before the first instance");
    ComRef first;
    HRESULT status = createAddin(first);
    if (!check(SUCCEEDED(status) && first.get(), "CoCreateInstance(Vantrel.addin, CLSCTX_LOCAL_SERVER) for IDispatch",
               hex(status)))
        return;
    check(serverProcesses().size() == 1, "one add-in process serves the instance",
          std::to_string(serverProcesses().size()) + " processes");
    std::printf("     (the server's parent process is %s)\n",
                serverParent() == GetCurrentProcessId() ? "this host: it inherits the host's environment"
                                                        : std::to_string(serverParent()).c_str());

    // Printed and not checked: whether an interface other than IDispatch is answered across
    // processes depends on the marshalling available for it. Either way the reference is given
    // back.
    IUnknown* custom = nullptr;
    status = first.get()->QueryInterface(IID_Iaddin, reinterpret_cast<void**>(&custom));
    std::printf("     (QueryInterface for the add-in's interface id from another process: %s)\n", hex(status).c_str());
    if (custom)
        custom->Release();

    checkDispatch(first.get());
    checkImport(first.get(), "Wanderwege");

    // A second instance of the same server; the first goes.
    ComRef second;
    status = createAddin(second);
    check(SUCCEEDED(status) && second.get(), "a second instance is created", hex(status));
    check(serverProcesses().size() == 1, "the second instance is served by the same process",
          std::to_string(serverProcesses().size()) + " processes");
    first.reset();
    // Leaves a server that ends too early the time to do so, while its messages are served.
    // Without the wait the count below would be 1 even then.
    waitServing(nullptr, 1500);
    check(serverProcesses().size() == 1, "releasing the first instance leaves the server running for the second");
    if (!second.get())
        return;

    // The model is copied because the generated file and the bak directory are expected beside it,
    // in the work folder; the data folder stays as it is. FALSE lets the copy replace an older
    // one.
    if (!CopyFileA(dataPath("linux\\Wanderwege.json").c_str(), workPath("gen\\Wanderwege.json").c_str(), FALSE))
        check(false, "copy the model for the generation");
    checkGeneration(second.get(), "");
    checkFailedGeneration(second.get());
    // The same instance must work again after a failure and after a rejected call. Each of these
    // rounds expects the message about the unchanged file, as the first one has written it.
    checkGeneration(second.get(), "after a failed one ");
    checkRejectedCall(second.get());
    checkGeneration(second.get(), "after a rejected call ");

    second.reset();
    check(serversEnd(15000), "releasing the last instance ends the server");
}

void checkCancelled()
{
    // Set while no server runs. checkServer has waited for the last one to end, so the instance
    // created here starts a process that inherits the new value.
    setImportFile("");
    ComRef addin;
    const HRESULT status = createAddin(addin);
    if (!check(SUCCEEDED(status) && addin.get(), "a new server for the cancelled dialog", hex(status)))
        return;
    checkCancelledImport(addin.get());
    addin.reset();
    check(serversEnd(15000), "releasing the instance ends the server again");
}

void checkAutomationStart(const std::string& corpusName)
{
    // The server started by hand with /Automation serves the next instance
    // and ends with it.
    setImportFile(dataPath("ili\\" + corpusName + ".ili"));
    // A wait of 0 returns at once with the process running. The import file is set just before,
    // because this process inherits the environment at its start and not when its instance is
    // created.
    Started server = startAddin("/Automation", 0);
    if (!check(server.started, "start the add-in with /Automation"))
        return;
    // Two seconds to see that it does not end as a user start would. If it has ended, the instance
    // is not tried, since COM would then start another server and the checks would look at the
    // wrong process.
    const bool endedEarly = waitServing(server.process.hProcess, 2000);
    check(!endedEarly, "the add-in started with /Automation keeps running");
    if (!endedEarly) {
        ComRef addin;
        const HRESULT status = createAddin(addin);
        check(SUCCEEDED(status) && addin.get(), "an instance of the server started with /Automation", hex(status));
        check(serverProcesses().size() == 1, "no second server process was started",
              std::to_string(serverProcesses().size()) + " processes");
        if (addin.get())
            checkImport(addin.get(), corpusName);
        addin.reset();
        check(waitServing(server.process.hProcess, 15000), "the server started with /Automation ends with its instance");
    }
    closeProcess(server);
    // Waits for any server that is still ending, so the next check begins without one.
    serversEnd(5000);
}

void checkRefusedRegistration()
{
    // No call can reach a server whose class factory COM refuses; it must end
    // instead of waiting for one.
    for (const std::string start : {"-Embedding", "/Automation"}) {
        // Both ways of starting a server are tried, since each waits for clients and would wait
        // for ever if the refusal went unnoticed.
        const std::string name = "class factory refused: the add-in started with " + start;
        Started server = startProgram(unregisteredPath, start, 15000);
        // The exit code is looked at only for a program that could be started. A wrong path then
        // gives one clear failure in place of two.
        if (check(server.started, name + " runs"))
            check(server.ended && server.exitCode == 1, name + " ends with exit code 1",
                  server.ended ? "exit code " + std::to_string(server.exitCode) : "still running after 15 s");
        closeProcess(server);
    }
}

// ---- the add-in's object in this process ---------------------------------------------------
// Across processes only IDispatch is marshalled; these look at what the
// object itself answers.

void checkInProcess()
{
    IDispatch* object = nullptr;
    // Calls the class factory linked into the host, without the registry or a second process. The
    // object is reached directly, so the interface it shares with no marshaller can be asked for
    // as well.
    HRESULT status = addinClassFactory()->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (!check(SUCCEEDED(status) && object, "in-process: the class factory creates an addin", hex(status)))
        return;
    // The count belongs to the whole process: 1 for the live object, 2 with LockServer(TRUE), 1
    // after the object's release and 0 at the end. A server may end when it reaches 0, so a lock
    // given back too early or too late shows here.
    check(applicationLocks() == 1, "in-process: a live addin holds one lock", std::to_string(applicationLocks()));
    const IID custom = {0x3BC591AC, 0xB33C, 0x4533, {0xB7, 0xE2, 0x6C, 0x31, 0x49, 0x17, 0xCB, 0x32}};
    const struct {
        const char* name;
        IID iid;
        bool answered;
    } interfaces[] = {
        {"{3BC591AC-B33C-4533-B7E2-6C314917CB32}", custom, true},
        {"IUnknown", IID_IUnknown, true},
        {"IDispatch", IID_IDispatch, true},
        {"IClassFactory", IID_IClassFactory, false},
    };
    for (const auto& i : interfaces) {
        void* answer = nullptr;
        status = object->QueryInterface(i.iid, &answer);
        // A refusal must also set the pointer to null, since callers may test the pointer and not
        // the status.
        check(i.answered ? status == S_OK && answer == object : status == E_NOINTERFACE && !answer,
              std::string("in-process: QueryInterface for ") + i.name +
                  (i.answered ? " answers the object's IDispatch" : " is refused"),
              hex(status));
        if (answer)
            static_cast<IUnknown*>(answer)->Release();
    }
    IClassFactory* factory = addinClassFactory();
    factory->LockServer(TRUE);
    check(applicationLocks() == 2, "in-process: LockServer(TRUE) adds a lock", std::to_string(applicationLocks()));
    object->Release();
    check(applicationLocks() == 1, "in-process: the released addin gave its lock back",
          std::to_string(applicationLocks()));
    factory->LockServer(FALSE);
    check(applicationLocks() == 0, "in-process: LockServer(FALSE) gives the lock back",
          std::to_string(applicationLocks()));

    // The COM client of the seam, on the addin itself: an unknown member.
    IDispatch* again = nullptr;
    factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&again));
    std::string text;
    try {
        // The handle takes over the reference from CreateInstance and gives it back at the end of
        // the block. The addin then stands in for Rose and is asked for a member it does not have.
        RoseHandle handle = RoseHandle::owning(rosecom::adoptDispatch(again));
        RoseApplication(handle).logMessage("x");
    } catch (const AutomationError& e) {
        text = e.description();
    }
    // 0x80020003 is DISP_E_MEMBERNOTFOUND. Only the beginning is compared, as text may follow the
    // number.
    check(text.rfind("HRESULT 0x80020003", 0) == 0, "in-process: a refused call names its HRESULT", text);

    // A switch counts with one leading "/" or "-" and in exactly this spelling, at any position:
    // {"x", "-Automation"} is an Automation start. Other spellings, a doubled dash or an
    // additional letter make it a user start.
    const struct {
        std::vector<std::wstring> arguments;
        bool embedding;
        bool automation;
    } switches[] = {
        {{L"/Embedding"}, true, false},
        {{L"-Embedding"}, true, false},
        {{L"/Automation"}, false, true},
        {{L"-Automation"}, false, true},
        {{L"x", L"-Automation"}, false, true},
        {{L"-embedding"}, false, false},
        {{L"/EMBEDDING"}, false, false},
        {{L"Embedding"}, false, false},
        {{L"--Embedding"}, false, false},
        {{L"/Embeddings"}, false, false},
        {{}, false, false},
    };
    for (const auto& s : switches) {
        const StartSwitches found = parseSwitches(s.arguments);
        std::string shown;
        for (const std::wstring& a : s.arguments)
            shown += (shown.empty() ? "" : " ") + rosecom::fromWide(a.c_str());
        check(found.embedding == s.embedding && found.automation == s.automation,
              "switches: [" + shown + "] is " +
                  (s.embedding ? "Embedding" : s.automation ? "Automation" : "a user start"));
    }

    // String resource 100 of the executable, as Windows-1252 text.
    HMODULE module = LoadLibraryExA(addinPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Stays empty when the executable cannot be loaded or has no such string, so the comparison
    // fails in both cases. The file is opened as data, which gives access to its resources without
    // running its code.
    wchar_t wide[512] = L"";
    if (module) {
        LoadStringW(module, 100, wide, 512);
        FreeLibrary(module);
    }
    const std::wstring expected = L"Fehler bei der OLE-Initialisierung. \u00DC"
                                  L"berpr\u00FC"
                                  L"fen Sie, ob die OLE-Bibliotheken in der richtigen Version vorliegen.";
    check(expected == wide, "string resource 100 holds the OLE failure text", rosecom::fromWide(wide));
}

// ---- benchmark mode ---------------------------------------------------------------------------
// One command of the add-in on one file, timed: the import of an INTERLIS
// file into an empty model, or the generation of a model file loaded into the
// stand-in first (the load is not part of the command: in Rose the model is
// open). Prints the checks and one line "bench ..." with the figures.

int runBenchmark(const std::string& mode, const std::string& file, const std::string& reference)
{
    const bool import = mode == "import";
    if (!import && mode != "generate") {
        std::fprintf(stderr, "vantrel-wine-host: --bench takes import or generate\n");
        return 2;
    }
    callMilliseconds = 600000;
    std::unique_ptr<standin::Rose> expected;
    std::unique_ptr<standin::Rose> model;
    const int64_t loadStart = ticks();
    try {
        if (!import)
            model = standin::loadModel(file);
        // The reference is loaded in the same timed stretch, so load_ms covers both models when
        // both are given.
        if (!reference.empty())
            expected = standin::loadModel(reference);
    } catch (const standin::ModelFileError& e) {
        check(false, "load the model files", e.what());
        return 1;
    }
    const double loadMs = milliseconds(ticks() - loadStart);
    if (import)
        setImportFile(file);

    // Registered as a user's start does (the prefix may be fresh).
    Started registration = startAddin("", 30000);
    const bool registered = registration.ended && registration.exitCode == 0;
    closeProcess(registration);
    if (!check(registered, "the add-in registers itself"))
        return 1;

    ComRef addin;
    // Covers finding the class, starting the process and creating the object, since no server is
    // running yet.
    const int64_t activationStart = ticks();
    const HRESULT status = createAddin(addin);
    const double activationMs = milliseconds(ticks() - activationStart);
    if (!check(SUCCEEDED(status) && addin.get(), "an instance of the add-in", hex(status)))
        return 1;

    const DISPID member = import ? addinid::importIli : addinid::OnGenerateCode;
    uint64_t calls = 0;
    uint64_t objects = 0;
    double commandMs = 0;
    double servingMs = 0;
    double hostCpuMs = -1;
    {
        HostedRose rose(import ? standin::Rose::create() : std::move(model));
        const uint64_t callsBefore = incomingCalls;
        const uint64_t objectsBefore = objectsMade;
        const int64_t servingBefore = servingTicks;
        const double hostCpuBefore = processCpuMs(GetCurrentProcess());
        // Read last before the command, so that fetching the other figures does not fall into the
        // measured time.
        const int64_t start = ticks();
        const CallResult r = command(addin.get(), member, rose);
        commandMs = milliseconds(ticks() - start);
        hostCpuMs = processCpuMs(GetCurrentProcess()) - hostCpuBefore;
        servingMs = milliseconds(servingTicks - servingBefore);
        calls = incomingCalls - callsBefore;
        objects = objectsMade - objectsBefore;
        const std::string name = std::string(memberName(member)) + " of " + fileName(file);
        check(r.status == S_OK, name + " succeeds", hex(r.status) + " " + r.description);
        const std::vector<std::string>& log = rose.rose->log();
        if (import)
            check(log.empty(), name + " logs nothing", joined(log));
        else
            check(log.size() == 1 && log[0].rfind("INTERLIS: erstelle *", 0) == 0,
                  name + " logs the file it writes", joined(log));
        std::string difference;
        if (expected)
            check(standin::sameModel(*expected, *rose.rose, &difference),
                  name + " builds the model of " + fileName(reference), difference);
        check(liveObjects.size() == 1, name + " released every Rose object it got",
              std::to_string(liveObjects.size() - 1) + " still referenced");
    }
    addin.reset();
    check(serversEnd(15000), "releasing the instance ends the server");
    std::printf("bench command=%s calls=%llu objects=%llu ms=%.1f serving_ms=%.1f host_cpu_ms=%.1f"
                " activation_ms=%.1f load_ms=%.1f\n",
                memberName(member), static_cast<unsigned long long>(calls), static_cast<unsigned long long>(objects),
                commandMs, servingMs, hostCpuMs, activationMs, loadMs);
    return failureCount == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string corpus = "MOpublic95_ili1_v1.3";
    std::string bench;
    std::string benchFile;
    std::string benchReference;
    // Options come in pairs of name and value. A last option without a value is not read, and a
    // pair with an unknown name is skipped, so a mistyped name shows up as a missing option in the
    // tests below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--addin")
            addinPath = argv[i + 1];
        else if (option == "--bench")
            bench = argv[i + 1];
        else if (option == "--file")
            benchFile = argv[i + 1];
        else if (option == "--reference")
            benchReference = argv[i + 1];
        else if (option == "--unregistered")
            unregisteredPath = argv[i + 1];
        else if (option == "--data")
            dataDir = argv[i + 1];
        else if (option == "--corpus")
            corpus = argv[i + 1];
    }
    if (!bench.empty()) {
        if (addinPath.empty() || benchFile.empty()) {
            std::fprintf(stderr, "usage: vantrel-wine-host --addin EXE --bench import|generate --file PATH"
                                 " [--reference MODEL]\n");
            // Status 2 stands for a run that could not begin, as opposed to 1 for checks that
            // failed.
            return 2;
        }
        // Makes this thread a single-threaded apartment, which the plain reference counts of
        // HostObject and the waiting in waitServing rely on. It has to come before the first COM
        // call.
        if (FAILED(OleInitialize(nullptr))) {
            std::fprintf(stderr, "vantrel-wine-host: OleInitialize failed\n");
            return 2;
        }
        startWatchdog();
        const int status = runBenchmark(bench, benchFile, benchReference);
        OleUninitialize();
        return status;
    }
    if (addinPath.empty() || unregisteredPath.empty() || dataDir.empty()) {
        std::fprintf(stderr, "usage: vantrel-wine-host --addin EXE --unregistered EXE --data DIR [--corpus NAME]\n"
                             "       vantrel-wine-host --addin EXE --bench import|generate --file PATH"
                             " [--reference MODEL]\n");
        return 2;
    }
    workDir = dataDir + "\\work";
    // Fails without harm when the folder is already there. The parent must be made before gen,
    // because CreateDirectoryA makes one level at a time.
    CreateDirectoryA(workDir.c_str(), nullptr);
    CreateDirectoryA(workPath("gen").c_str(), nullptr);

    if (FAILED(OleInitialize(nullptr))) {
        std::fprintf(stderr, "vantrel-wine-host: OleInitialize failed\n");
        return 2;
    }
    std::printf("     (ANSI code page %u)\n", GetACP());
    // Texts cross the COM boundary between wide characters and bytes, and the expected log lines
    // hold umlauts as single bytes such as 0xE4. Under another code page those comparisons would
    // fail for reasons of their own.
    check(GetACP() == 1252, "the ANSI code page is Windows-1252", std::to_string(GetACP()));

    const ULONGLONG start = GetTickCount64();
    startWatchdog();
    // The order matters from here on. The in-process checks expect a lock count that starts at 0,
    // the registration must be in place before COM can start a server, and each later check relies
    // on the one before it to have left no server running.
    checkInProcess();
    checkRegistration();
    checkServer();
    checkCancelled();
    checkAutomationStart(corpus);
    checkRefusedRegistration();
    // Comes after every HostedRose has gone, so the map must be empty; an entry means that a
    // reference was kept somewhere, by the add-in or by the host.
    check(liveObjects.empty(), "every COM object of the host was released",
          std::to_string(liveObjects.size()) + " left");

    OleUninitialize();
    std::printf("%d checks, %d failed (%.1f s)\n", checkCount, failureCount,
                static_cast<double>(GetTickCount64() - start) / 1000.0);
    return failureCount == 0 ? 0 : 1;
}
