// A DLL on the application core whose start-up step throws: the guarded start-up dumps
// and reports from inside the DLL's entry point, where the loader lock is held, and the
// load fails. The loading program names the option key in the environment variable
// STARTUP_ERROR_OPTIONS; reports are printed as "report kind=<kind>" and "text=<text>".
#include "appcore/AppCore.h"
#include "classlib/AppEntryPoints.h"
#include "errors/ExceptionPresenter.h"
#include "support/processes/ChildProcess.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

int PrintReport(const std::wstring& kind, const std::wstring& text, CWnd*, const std::wstring&)
{
    std::printf("report kind=%s\ntext=%s\n", TestSupport::EscapeLineBreaks(kind).c_str(),
                TestSupport::EscapeLineBreaks(text).c_str());
    std::fflush(stdout);
    return 1;
}

class StartUpErrorApp : public VtUI::AppCore {
public:
    StartUpErrorApp() : AppCore(L"StartUpError") {}

protected:
    bool DoInitInstance() override
    {
        Util::SetExceptionPresenterForTesting(PrintReport);
        throw std::runtime_error("start-up failed");
    }
    int DoExitInstance() override { return 0; }
    std::wstring GetAppOptionsRegKey() const override
    {
        wchar_t key[512] = {};
        ::GetEnvironmentVariableW(L"STARTUP_ERROR_OPTIONS", key, sizeof key / sizeof key[0]);
        return key;
    }
};

StartUpErrorApp s_app;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return AppDllMain(instance, reason);
}
