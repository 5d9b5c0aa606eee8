// A registration of the class factory that COM refuses, as it does when the
// class is already registered (CO_E_OBJISREG). Linked in place of
// app/com/factoryRegistration.cpp into vantrel-addin-unregistered.exe, which is
// the add-in otherwise; the test host checks that such a server ends.
#include "app/com/factoryRegistration.h"

HRESULT registerAddinFactory(DWORD* cookie)
{
    *cookie = 0;
    return CO_E_OBJISREG;
}
