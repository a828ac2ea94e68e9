#include "AppEntryPoints.h"

#include "CException.h"
#include "CWinApp.h"

#include <windows.h>

#include <atomic>

namespace {

// The thread running AppDllMain; 0 outside it.
std::atomic<DWORD> s_entryPointThread{0};

class EntryPointScope {
public:
    EntryPointScope() { s_entryPointThread = ::GetCurrentThreadId(); }
    ~EntryPointScope() { s_entryPointThread = 0; }
    EntryPointScope(const EntryPointScope&) = delete;
    EntryPointScope& operator=(const EntryPointScope&) = delete;
};

// A C++ exception must not unwind into the loader, so a throwing start-up counts as
// a refused one.
bool InitInstanceWithoutThrowing(CWinApp& app)
{
    try {
        return app.InitInstance() != FALSE;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

void ExitInstanceWithoutThrowing(CWinApp& app)
{
    try {
        app.ExitInstance();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

}  // namespace

BOOL AppDllMain(HINSTANCE instance, DWORD reason)
{
    CWinApp* app = CWinApp::GetCurrent();
    if (!app)
        return TRUE;
    const EntryPointScope insideEntryPoint;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        app->SetInstanceHandle(instance);
        if (InitInstanceWithoutThrowing(*app))
            return TRUE;
        // Windows follows a failed attach with a detach; the cleared record keeps
        // that from running the shut-down a second time.
        ExitInstanceWithoutThrowing(*app);
        CWinApp::ClearCurrentApp();
        return FALSE;
    case DLL_PROCESS_DETACH:
        ExitInstanceWithoutThrowing(*app);
        CWinApp::ClearCurrentApp();
        return TRUE;
    default: return TRUE;
    }
}

bool IsInsideModuleEntryPoint()
{
    return s_entryPointThread == ::GetCurrentThreadId();
}

int AppWinMain(HINSTANCE instance)
{
    CWinApp* app = CWinApp::GetCurrent();
    if (!app)
        return -1;
    app->SetInstanceHandle(instance);
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
