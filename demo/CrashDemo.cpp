// crash_demo.exe: an application on the deliverables' application core that writes
// through a null pointer inside a guarded call. The access violation ends in the real
// error dialog, and from there, when the user leaves the send box ticked, at the error
// server this build was configured with. Its options are the deliverables' own, so the
// dialog starts as theirs would.
#include "ProductIdentifiers.h"

#include "appcore/AppCore.h"
#include "classlib/AppEntryPoints.h"
#include "errors/RunProtected.h"
#include "identity/ReportContext.h"

#include <windows.h>

namespace {

volatile int* volatile s_nullPointer = nullptr;

class CrashDemoApp : public VtUI::AppCore {
public:
    // The empty name gives the product name, as the deliverables' dialogs show it.
    CrashDemoApp() : VtUI::AppCore(std::wstring()) {}

protected:
    bool DoInitInstance() override
    {
        VtUI::BuildReportContext();
        CWinApp::InitInstance();
        // The report's context names this step. After OK the program goes on and ends;
        // Exit ends it from inside the guard, with exit code 0 as well.
        Util::RunProtected([] { *s_nullPointer = 1; }, nullptr, L"Crash demo: writing through a null pointer");
        return true;
    }

    int DoExitInstance() override
    {
        VtUI::SetReportContext(nullptr);
        const int exitCode = CWinApp::ExitInstance();
        ClearCurrentApp();
        return exitCode;
    }

    std::wstring GetAppOptionsRegKey() const override { return Product::kOptionKeyPath; }
};

CrashDemoApp s_app;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return AppWinMain(instance);
}
