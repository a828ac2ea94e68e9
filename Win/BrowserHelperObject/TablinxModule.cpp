// tablinx.dll: the application object, the DLL entry point and the four COM entry points.
// Registration runs the module path lookup and the AppContainer grant, which throw; no
// exception may leave an exported entry point, so each runs at the COM boundary.
#include "TablinxApp.h"

#include "classlib/AppEntryPoints.h"
#include "comlib/ComBoundary.h"
#include "comlib/ComModule.h"

#include <windows.h>

namespace {

CTablinxApp s_app;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return AppDllMain(instance, reason);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return ComLib::CallAtComBoundary([&] { return ComLib::GetModule().GetClassObject(clsid, iid, object); });
}

// The class library keeps no COM objects of its own, so the module's lock count decides.
STDAPI DllCanUnloadNow()
{
    return ComLib::CallAtComBoundary([] { return ComLib::GetModule().GetLockCount() == 0 ? S_OK : S_FALSE; });
}

STDAPI DllRegisterServer()
{
    return ComLib::CallAtComBoundary([] { return ComLib::GetModule().UpdateRegistry(true); });
}

STDAPI DllUnregisterServer()
{
    return ComLib::CallAtComBoundary([] { return ComLib::GetModule().UpdateRegistry(false); });
}
