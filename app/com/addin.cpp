/*
 * Serves the import and generate commands to Rose over COM. The class factory creates addin
 * objects, GetIDsOfNames turns a member name into its id, and Invoke checks the call, takes its
 * single argument as Rose's application object and runs the command on it. Live objects and server
 * locks share one count, which ends the message loop at zero if the process was started for
 * automation. The counts are plain integers, so they rely on calls arriving on one thread.
 */
#include "app/com/addin.h"

#include "app/com/fileDialog.h"
#include "generate/generateCommand.h"
#include "import/import.h"
#include "rose/com/comDispatch.h"
#include "rose/roseHandles.h"

#include <exception>
#include <new>
#include <string>

const CLSID CLSID_addin = {0xCF03D59F, 0xAFFF, 0x410F, {0x8D, 0x80, 0x07, 0x8A, 0x38, 0x0B, 0xF0, 0x0E}};
const IID IID_Iaddin = {0x3BC591AC, 0xB33C, 0x4533, {0xB7, 0xE2, 0x6C, 0x31, 0x49, 0x17, 0xCB, 0x32}};
const char* const addinProgId = "Vantrel.addin";

namespace {

// Live addin objects plus outstanding LockServer calls; the static factory itself is not counted.
long locks = 0;
bool startedForAutomation = false;

// Member names compare without regard to case; they are plain ASCII.
bool sameName(const wchar_t* name, const wchar_t* member)
{
    // Both characters are folded before the comparison, so "IMPORTILI" matches "importIli". A mere
    // prefix such as "import" fails, because its terminator meets a letter.
    for (;; ++name, ++member) {
        wchar_t a = *name;
        wchar_t b = *member;
        if (a >= L'A' && a <= L'Z')
            a = static_cast<wchar_t>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z')
            b = static_cast<wchar_t>(b - L'A' + L'a');
        if (a != b)
            return false;
        if (a == L'\0')
            return true;
    }
}

struct Member {
    const wchar_t* name;
    DISPID id;
};

// A new member needs an entry here and also a place in Invoke, which tests the ids and picks the
// command itself.
constexpr Member members[] = {
    {L"importIli", addinid::importIli},
    {L"OnGenerateCode", addinid::OnGenerateCode},
};

// An error that ends a command becomes the automation error of the call.
HRESULT commandFailed(EXCEPINFO* exception, const std::string& description)
{
    // A caller may pass no EXCEPINFO; the return code still reports the failure. The strings pass
    // to the caller, who frees them under the COM rules.
    if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrSource = rosecom::toBstr(addinProgId);
        exception->bstrDescription = rosecom::toBstr(description);
        exception->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
}

class addinFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that is never deleted, so fixed counts suffice and
    // QueryInterface need not count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The nothrow form turns a failed allocation into E_OUTOFMEMORY instead of an exception
        // crossing COM.
        addin* created = new (std::nothrow) addin;
        if (!created)
            return E_OUTOFMEMORY;
        const HRESULT result = created->QueryInterface(iid, object);
        // Drops the creating reference. After a successful QueryInterface the caller's reference
        // keeps the object alive; after a failed one this deletes it.
        created->Release();
        return result;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            lockApplication();
        else
            unlockApplication();
        return S_OK;
    }
};

addinFactory theFactory;

}  // namespace

IClassFactory* addinClassFactory() { return &theFactory; }

void lockApplication() { ++locks; }

void unlockApplication()
{
    // The decrement comes first in the condition, so it happens in either start mode. With one
    // object and one server lock, releasing the object leaves 1 and only the unlock posts the quit
    // message. That message goes to the calling thread's queue.
    if (--locks == 0 && startedForAutomation)
        PostQuitMessage(0);
}

long applicationLocks() { return locks; }

void setStartedForAutomation(bool automation) { startedForAutomation = automation; }

// Being counted from constructor to destructor, an object keeps an automation server running for
// as long as it exists.
addin::addin() { lockApplication(); }

addin::~addin() { unlockApplication(); }

HRESULT STDMETHODCALLTYPE addin::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The three interfaces share one pointer, which also satisfies COM's rule that an object
    // always answers IUnknown with the same address.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_Iaddin)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE addin::AddRef() { return ++references; }

ULONG STDMETHODCALLTYPE addin::Release()
{
    // The count is copied because the member is gone after the delete.
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE addin::GetTypeInfoCount(UINT* count)
{
    // Zero tells callers that there is no type information, so they must find members by name.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE addin::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE addin::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!IsEqualIID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    // The members take no named arguments: every further name is unknown.
    for (UINT i = 1; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    ids[0] = DISPID_UNKNOWN;
    if (names[0]) {
        for (const Member& m : members) {
            if (sameName(names[0], m.name)) {
                ids[0] = m.id;
                break;
            }
        }
    }
    // For the names "importIli" and "x", the first id is still filled in and the second is
    // unknown, and the call as a whole reports an unknown name.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT STDMETHODCALLTYPE addin::Invoke(DISPID member, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
{
    if (!IsEqualIID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // The flag is tested as a bit, because some callers combine a method call with a property
    // read.
    if ((member != addinid::importIli && member != addinid::OnGenerateCode) || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    if (params->cArgs != 1)
        return DISP_E_BADPARAMCOUNT;

    // Rose's application object is borrowed for the call. Only an argument
    // of another type needs a conversion, whose reference is released below.
    VARIANT argument;
    // Leaves the variant empty, so the VariantClear calls below do nothing unless a conversion has
    // filled it.
    VariantInit(&argument);
    IDispatch* application = nullptr;
    VARIANTARG& given = params->rgvarg[0];
    if (given.vt == VT_DISPATCH) {
        application = given.pdispVal;
    } else if (given.vt == (VT_DISPATCH | VT_BYREF) && given.ppdispVal) {
        application = *given.ppdispVal;
    } else {
        if (FAILED(VariantChangeType(&argument, &given, 0, VT_DISPATCH))) {
            // Index 0 is the only possible culprit, since exactly one argument was accepted above.
            if (argumentError)
                *argumentError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        application = argument.pdispVal;
    }
    // A dispatch argument can still hold a null pointer, such as Nothing in Basic.
    if (!application) {
        VariantClear(&argument);
        return E_INVALIDARG;
    }
    // Neither command returns a value, so the caller gets an empty variant.
    if (result)
        VariantInit(result);

    // Nothing may leave through COM; an error ending a command becomes the
    // call's automation error, and the server goes on serving.
    HRESULT status = S_OK;
    try {
        if (member == addinid::importIli)
            importIli(application);
        else
            OnGenerateCode(application);
    } catch (const std::exception& e) {
        // Every EXroot (a Rose call's description among them) and the
        // standard library's errors.
        status = commandFailed(exception, e.what());
    } catch (...) {
        status = commandFailed(exception, "unbekannter Fehler");
    }
    // Only now may a converted argument be released, since application points to the object it
    // holds. Both catch blocks fall through to here, so an error does not skip it.
    VariantClear(&argument);
    return status;
}

void addin::importIli(IDispatch* application)
{
    // Wraps the caller's pointer for this call only; the handle below borrows from it in turn, so
    // rose must stay in scope until the command returns. Exceptions are left to Invoke.
    rosecom::BorrowedDispatch rose(application);
    importCommand(RoseApplication(RoseHandle::borrowed(rose.dispatch())), chooseIliFile);
}

void addin::OnGenerateCode(IDispatch* application)
{
    rosecom::BorrowedDispatch rose(application);
    generateCommand(RoseApplication(RoseHandle::borrowed(rose.dispatch())));
}
