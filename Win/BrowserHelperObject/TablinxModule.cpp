// tablinx.dll: the application object, the DLL entry point and the four COM entry points.
#include "TablinxApp.h"

#include "classlib/AppEntryPoints.h"
#include "comlib/ComModule.h"
#include "base/Exceptions.h"

#include <windows.h>


namespace {

CTablinxApp s_app;

// Registration runs the module path lookup and the AppContainer grant, which throw; no
// exception may leave an exported entry point.
HRESULT UpdateRegistryCatchingExceptions(bool doRegister)
{
    try {
        return ComLib::GetModule().UpdateRegistry(doRegister);
    } catch (...) {
        return Util::HResultOfCurrentException();
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return AppDllMain(instance, reason);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return ComLib::GetModule().GetClassObject(clsid, iid, object);
}

// The class library keeps no COM objects of its own, so the module's lock count decides.
STDAPI DllCanUnloadNow()
{
    return ComLib::GetModule().GetLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    return UpdateRegistryCatchingExceptions(true);
}

STDAPI DllUnregisterServer()
{
    return UpdateRegistryCatchingExceptions(false);
}
