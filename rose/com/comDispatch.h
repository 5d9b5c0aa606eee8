// The COM side of the dispatch seam (Windows only): DispatchObjects that
// forward every call to IDispatch::Invoke of a real automation object, and the
// conversions between the core's texts and COM's.
//
// Texts cross as BSTR, converted with the ANSI code page, which is what Rose
// uses for its own 8-bit texts. Shorts are VT_I2, longs VT_I4, flags VT_BOOL,
// objects VT_DISPATCH. A rejected call throws AutomationError with the
// description from the EXCEPINFO, or a text naming the HRESULT.
#pragma once

#include "rose/dispatch.h"

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace rosecom {

// Wraps an automation object that is owned: the result takes over the COM
// reference the caller holds and releases it with its last DispatchRef. Null
// gives null.
DispatchRef adoptDispatch(IDispatch* object);

// Wraps an automation object that is borrowed (Rose's application object as a
// command receives it): no COM reference is added or released. Lives as long
// as the caller keeps it; hand dispatch() to RoseHandle::borrowed.
class BorrowedDispatch {
public:
    explicit BorrowedDispatch(IDispatch* object);
    BorrowedDispatch(const BorrowedDispatch&) = delete;
    BorrowedDispatch& operator=(const BorrowedDispatch&) = delete;
    ~BorrowedDispatch();

    DispatchObject* dispatch() const;

private:
    DispatchObject* object;
};

// The automation object behind a DispatchObject of this module (borrowed
// pointer), or null when the object is not one of them.
IDispatch* dispatchOf(DispatchObject* object);

// The core's texts (ANSI code page) to and from COM's.
BSTR toBstr(const std::string& text);  // caller frees with SysFreeString
std::string fromBstr(BSTR text);
std::string fromWide(const wchar_t* text, int length = -1);
std::wstring toWide(const std::string& text);

// "HRESULT 0x80020003: " followed by the system's message for it, when it
// has one.
std::string hresultText(HRESULT result);

// The text of a failed Invoke: the EXCEPINFO's description, else the
// HRESULT's text (the EXCEPINFO's own code, when it carries one).
std::string invokeErrorText(HRESULT result, EXCEPINFO& info);

}  // namespace rosecom
