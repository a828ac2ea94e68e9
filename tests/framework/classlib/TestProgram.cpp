// A program whose application object journals its start-up, loop and shut-down. The
// scenario (ChildScenario.h) sets what the start-up does: "true" (succeeds, no main
// window), "false" (fails), "main-window" (a main window and a posted WM_QUIT with code
// 5), "load-dll" (loads the DLL named by the argument after it and never frees it).
// ExitInstance returns 9 after a failed start-up, the loop's quit code with a main
// window, else 7.
#include "classlib/AppEntryPoints.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "support/processes/ChildScenario.h"
#include "support/processes/Journal.h"

#include <windows.h>

#include <string>

namespace {

const wchar_t kJournal[] = L"VT_CLASSLIB_JOURNAL";

enum class StartUp { Succeeds, Fails, WithMainWindow, LoadingADll };

class TestProgramApp : public CWinApp {
public:
    TestProgramApp() : CWinApp(L"TestProgramApp") {}

    // What InitInstance is to do; `dllPath` for StartUp::LoadingADll.
    void Prepare(StartUp startUp, const std::wstring& dllPath)
    {
        m_startUp = startUp;
        m_dllPath = dllPath;
    }

    BOOL InitInstance() override
    {
        TestSupport::AppendJournalLine(kJournal, "program init");
        switch (m_startUp) {
        case StartUp::Fails: return FALSE;
        case StartUp::WithMainWindow:
            m_window.Attach(::CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                              GetInstanceHandle(), nullptr));
            SetMainWnd(&m_window);
            ::PostQuitMessage(5);
            return TRUE;
        case StartUp::LoadingADll: ::LoadLibraryW(m_dllPath.c_str()); return TRUE;
        case StartUp::Succeeds: return TRUE;
        }
        return TRUE;
    }

    int Run() override
    {
        TestSupport::AppendJournalLine(kJournal, "program run");
        return CWinApp::Run();
    }

    int ExitInstance() override
    {
        TestSupport::AppendJournalLine(kJournal, "program exit");
        if (m_startUp == StartUp::Fails)
            return 9;
        if (m_startUp == StartUp::WithMainWindow)
            return CWinApp::ExitInstance();
        return 7;
    }

private:
    StartUp m_startUp = StartUp::Succeeds;
    std::wstring m_dllPath;
    CWnd m_window;
};

TestProgramApp s_app;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const auto runApp = [instance](StartUp startUp) {
        return [instance, startUp](const TestSupport::ScenarioArguments& arguments) {
            s_app.Prepare(startUp, arguments.empty() ? std::wstring() : arguments.front());
            return AppWinMain(instance);
        };
    };
    return TestSupport::RunScenarioFromCommandLine({
        {"true", runApp(StartUp::Succeeds)},
        {"false", runApp(StartUp::Fails)},
        {"main-window", runApp(StartUp::WithMainWindow)},
        {"load-dll", runApp(StartUp::LoadingADll)},
    });
}
