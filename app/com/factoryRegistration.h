// The registration of addin's class factory with COM, as a server started for
// automation makes it: CoRegisterClassObject for CLSID_addin with
// CLSCTX_LOCAL_SERVER and REGCLS_MULTIPLEUSE.
//
// It is a translation unit of its own, the one place where the server meets
// COM's class table, so that a test build can link another registration in
// its place (tests/wine/failingRegistration.cpp).
#pragma once

#include <windows.h>

// Registers the class factory; the cookie identifies the registration for
// CoRevokeClassObject. COM's answer.
HRESULT registerAddinFactory(DWORD* cookie);
