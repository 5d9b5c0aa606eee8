/*
 * Offers the process's single addin factory to COM for any number of clients.
 */
#include "app/com/factoryRegistration.h"

#include "app/com/addin.h"

HRESULT registerAddinFactory(DWORD* cookie)
{
    return CoRegisterClassObject(CLSID_addin, addinClassFactory(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, cookie);
}
