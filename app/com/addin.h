// The automation object `addin` (ProgID Vantrel.addin) that Rose creates and
// calls, its class factory, and the application's lock count that keeps the
// server running while Rose holds an instance.
//
// The object has a hand-written IDispatch without a type library: callers bind
// by name (case does not matter) to importIli (dispatch id 1) and
// OnGenerateCode (id 2), each a method with Rose's application object as the
// only argument and no result.
#pragma once

#include <windows.h>
#include <ole2.h>

// {CF03D59F-AFFF-410F-8D80-078A380BF00E}
extern const CLSID CLSID_addin;
// {3BC591AC-B33C-4533-B7E2-6C314917CB32}, the dispatch interface of addin.
extern const IID IID_Iaddin;
extern const char* const addinProgId;  // "Vantrel.addin"

namespace addinid {
constexpr DISPID importIli = 1;
constexpr DISPID OnGenerateCode = 2;
}  // namespace addinid

class addin final : public IDispatch {
public:
    addin();   // locks the application
    ~addin();  // gives the lock back
    addin(const addin&) = delete;
    addin& operator=(const addin&) = delete;

    // IUnknown: IUnknown, IDispatch and IID_Iaddin (all answered with the
    // object's IDispatch).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // The commands. application is borrowed: no reference is added or released.
    void importIli(IDispatch* application);
    void OnGenerateCode(IDispatch* application);

private:
    ULONG references = 1;
};

// The one class factory of the process (a static object: its references are
// not counted and do not keep the server alive).
IClassFactory* addinClassFactory();

// The application's lock count: every live addin and every LockServer(TRUE)
// holds one. In a server started for automation, giving back the last lock
// posts the quit message to the thread's message loop.
void lockApplication();
void unlockApplication();
long applicationLocks();
void setStartedForAutomation(bool automation);
