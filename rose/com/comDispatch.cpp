/*
 * Carries calls to COM automation objects through IDispatch and turns their failures into
 * AutomationError. adoptDispatch wraps an object together with a reference, BorrowedDispatch one
 * that stays its owner's. A call looks up its id with memberId, then invoke converts the arguments
 * with toVariant, calls the object and takes the result over with fromVariant, where returned
 * objects are wrapped in turn. Strings pass between the ANSI code page and UTF-16 on the way. The
 * wrappers share one process-wide map of member ids behind a lock.
 */
#include "rose/com/comDispatch.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace rosecom {

namespace {

// One automation object on the seam. An owned one counts its own references
// and holds one COM reference until its last one goes; a borrowed one counts
// nothing and is deleted by its BorrowedDispatch.
class ComDispatch : public DispatchObject {
public:
    ComDispatch(IDispatch* object, bool owned) : object(object), owned(owned) {}
    ComDispatch(const ComDispatch&) = delete;
    ComDispatch& operator=(const ComDispatch&) = delete;
    ~ComDispatch() override
    {
        if (owned && object)
            object->Release();
    }

    void addRef() override
    {
        if (owned)
            ++references;
    }
    void release() override
    {
        // The wrapper deletes itself with its last reference, and the destructor then gives back
        // the one COM reference.
        if (owned && --references == 0)
            delete this;
    }

    Variant invoke(int32_t id, CallKind kind, const std::vector<Variant>& args) override;
    int32_t memberId(const std::string& name) override;
    const void* identity() override;

    IDispatch* const object;

private:
    const bool owned;
    long references = 1;
    // Kept for comparing only: it holds no reference and must not be called through.
    const void* unknown = nullptr;  // the object's IUnknown, once asked for
};

// VARIANTARGs that are cleared when the call is over, whatever happens.
class ArgumentList {
public:
    explicit ArgumentList(size_t count) : values(count)
    {
        // Initialised at once, so that the destructor can clear all of them even when converting
        // one of the arguments throws halfway.
        for (VARIANTARG& v : values)
            VariantInit(&v);
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;
    ~ArgumentList()
    {
        for (VARIANTARG& v : values)
            VariantClear(&v);
    }
    std::vector<VARIANTARG> values;
};

// out must be initialised and empty. Its type is set after its value, so an exception in between
// leaves it empty for VariantClear.
void toVariant(const Variant& value, VARIANTARG& out)
{
    switch (value.type) {
    case Variant::Type::Empty:
        out.vt = VT_EMPTY;
        return;
    case Variant::Type::Text:
        out.bstrVal = toBstr(value.text);
        out.vt = VT_BSTR;
        return;
    case Variant::Type::Short:
        out.iVal = static_cast<SHORT>(value.number);
        out.vt = VT_I2;
        return;
    case Variant::Type::Long:
        out.lVal = value.number;
        out.vt = VT_I4;
        return;
    case Variant::Type::Flag:
        out.boolVal = value.flag ? VARIANT_TRUE : VARIANT_FALSE;
        out.vt = VT_BOOL;
        return;
    case Variant::Type::Object: {
        IDispatch* object = nullptr;
        if (value.object) {
            object = dispatchOf(value.object.get());
            if (!object)
                throw AutomationError("Argument ist kein Automatisierungsobjekt");
            // VariantClear in ArgumentList releases the object after the call, so the argument
            // needs a reference of its own. A null object is passed as a null VT_DISPATCH.
            object->AddRef();
        }
        out.pdispVal = object;
        out.vt = VT_DISPATCH;
        return;
    }
    }
    throw AutomationError("Argument unbekannter Art");
}

// Takes the result over; result is empty afterwards.
Variant fromVariant(VARIANT& result)
{
    Variant value;
    switch (result.vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_BSTR:
        value = Variant::ofText(fromBstr(result.bstrVal));
        break;
    case VT_I2:
        value = Variant::ofShort(result.iVal);
        break;
    case VT_I4:
        value = Variant::ofLong(result.lVal);
        break;
    case VT_BOOL:
        value = Variant::ofFlag(result.boolVal != VARIANT_FALSE);
        break;
    case VT_DISPATCH:
        value = Variant::ofObject(adoptDispatch(result.pdispVal));
        result.vt = VT_EMPTY;  // the reference went to the object
        break;
    case VT_UNKNOWN: {
        IDispatch* object = nullptr;
        // QueryInterface adds a reference, which the new wrapper takes over; the one in result is
        // released by the VariantClear at the end. A null punkVal gives an empty object.
        if (result.punkVal &&
            FAILED(result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) {
            VariantClear(&result);
            throw AutomationError("Rose lieferte ein Objekt ohne IDispatch");
        }
        value = Variant::ofObject(adoptDispatch(object));
        break;
    }
    default: {
        // Read before VariantClear, which resets the type to VT_EMPTY.
        const VARTYPE type = result.vt;
        VariantClear(&result);
        throw AutomationError("Rose lieferte den Variant-Typ " + std::to_string(type));
    }
    }
    VariantClear(&result);
    return value;
}

Variant ComDispatch::invoke(int32_t id, CallKind kind, const std::vector<Variant>& args)
{
    // DISPPARAMS holds the arguments from the last to the first.
    ArgumentList list(args.size());
    // Three arguments a, b, c are stored as c, b, a.
    for (size_t i = 0; i < args.size(); ++i)
        toVariant(args[i], list.values[args.size() - 1 - i]);

    DISPPARAMS params{};
    params.rgvarg = list.values.empty() ? nullptr : list.values.data();
    params.cArgs = static_cast<UINT>(list.values.size());
    DISPID putId = DISPID_PROPERTYPUT;
    WORD flags = DISPATCH_METHOD;
    if (kind == CallKind::Get) {
        flags = DISPATCH_PROPERTYGET;
    } else if (kind == CallKind::Put) {
        flags = DISPATCH_PROPERTYPUT;
        // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in
        // rgvarg, which is filled backwards, so the value has to be the last of args.
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }

    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argumentError = 0;
    // A put passes no place for a result; result then stays empty and fromVariant returns an empty
    // Variant.
    const HRESULT status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                          kind == CallKind::Put ? nullptr : &result, &info, &argumentError);
    if (FAILED(status)) {
        VariantClear(&result);
        throw AutomationError(invokeErrorText(status, info));
    }
    return fromVariant(result);
}

// Rose's members have one dispatch id on every kind of element, so each name
// is asked for once (GetIDsOfNames) and its id kept for the process.
// (The win32 thread model of the toolchain has no std::mutex: a slim
// reader/writer lock of Windows guards the ids.)
class KnownIdsLock {
public:
    KnownIdsLock() { AcquireSRWLockExclusive(&lock); }
    ~KnownIdsLock() { ReleaseSRWLockExclusive(&lock); }
    KnownIdsLock(const KnownIdsLock&) = delete;
    KnownIdsLock& operator=(const KnownIdsLock&) = delete;

private:
    static inline SRWLOCK lock = SRWLOCK_INIT;
};

int32_t ComDispatch::memberId(const std::string& name)
{
    static std::map<std::string, DISPID> known;
    {
        // The lock is let go before GetIDsOfNames: an SRW lock is not recursive, and the call
        // leaves this code. Two threads may therefore ask for the same name at once; emplace keeps
        // the first entry.
        const KnownIdsLock guard;
        const auto found = known.find(name);
        if (found != known.end())
            return found->second;
    }
    std::wstring wide = toWide(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    // A name that fails is not stored, so the next call asks for it again.
    if (FAILED(status))
        throw AutomationError(name + ": " + hresultText(status));
    const KnownIdsLock guard;
    known.emplace(name, id);
    return id;
}

const void* ComDispatch::identity()
{
    if (!unknown) {
        // COM's rule of identity: every interface of one object answers the
        // same IUnknown. It stays valid while this wrapper holds the object.
        IUnknown* u = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u))) && u) {
            unknown = u;
            // The pointer serves only as an identity, so its reference is given back at once.
            u->Release();
        } else {
            unknown = object;
        }
    }
    return unknown;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// SysFreeString accepts null, and the pointers are reset, so freeing the same info twice does no
// harm.
void freeExcepinfo(EXCEPINFO& info)
{
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info.bstrSource = info.bstrDescription = info.bstrHelpFile = nullptr;
}

}  // namespace

// Takes over the caller's reference without an AddRef; null gives an empty reference.
DispatchRef adoptDispatch(IDispatch* object)
{
    if (!object)
        return {};
    return DispatchRef::adopt(new ComDispatch(object, true));
}

// No COM reference is taken, so the object has to outlive this wrapper.
BorrowedDispatch::BorrowedDispatch(IDispatch* object) : object(new ComDispatch(object, false)) {}

// Deleted directly, because release() does nothing on a borrowed wrapper. What dispatch() returned
// is invalid from here on.
BorrowedDispatch::~BorrowedDispatch() { delete object; }

DispatchObject* BorrowedDispatch::dispatch() const { return object; }

// The pointer comes without a reference of its own; it is null for a DispatchObject of another
// class.
IDispatch* dispatchOf(DispatchObject* object)
{
    auto* com = dynamic_cast<ComDispatch*>(object);
    return com ? com->object : nullptr;
}

std::wstring toWide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures, the second converts. With the size given explicitly no
    // terminating null is counted, and nulls within the text survive.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

// The caller owns the string and frees it with SysFreeString or by clearing the VARIANT that holds
// it.
BSTR toBstr(const std::string& text)
{
    const std::wstring wide = toWide(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string fromWide(const wchar_t* text, int length)
{
    if (!text || length == 0)
        return {};
    // A length of -1 means text up to its null, which is converted too: "Rose" gives 5 bytes and
    // loses the last one below.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back();  // the terminating null
    return out;
}

std::string fromBstr(BSTR text)
{
    // The length comes from the BSTR itself and is 0 for a null one, which gives an empty text.
    return fromWide(text, static_cast<int>(SysStringLen(text)));
}

std::string hresultText(HRESULT result)
{
    char number[32];
    std::snprintf(number, sizeof number, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
    std::string text = number;
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    // Without a system message the number stands alone. The buffer comes from FormatMessageA and
    // goes back with LocalFree, which accepts null.
    if (length && message) {
        const std::string system = trimmed(std::string(message, length));
        if (!system.empty())
            text += ": " + system;
    }
    LocalFree(message);
    return text;
}

std::string invokeErrorText(HRESULT result, EXCEPINFO& info)
{
    // Only DISP_E_EXCEPTION says that the object described its error in info. Either way the
    // strings in info are freed here, so the caller must not use them afterwards.
    if (result != DISP_E_EXCEPTION) {
        freeExcepinfo(info);
        return hresultText(result);
    }
    // A server may put off filling in the strings until asked, so this has to run before
    // bstrDescription is read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    std::string text = fromBstr(info.bstrDescription);
    if (text.empty())
        text = hresultText(info.scode ? info.scode : result);
    freeExcepinfo(info);
    return text;
}

}  // namespace rosecom
