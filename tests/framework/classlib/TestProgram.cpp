// A program whose application object journals its start-up, loop and shut-down.
// First argument, the mode: "true" (start-up succeeds, no main window), "false"
// (start-up fails), "main-window" (a main window and a posted WM_QUIT with code 5),
// "load-dll" (loads the DLL named by the second argument and never frees it).
// ExitInstance returns 9 after a failed start-up, the loop's quit code with a main
// window, else 7.
#include "classlib/AppEntryPoints.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "support/Journal.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

const wchar_t kJournal[] = L"VT_CLASSLIB_JOURNAL";

std::vector<std::wstring> Arguments()
{
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> result(arguments, arguments + count);
    ::LocalFree(arguments);
    return result;
}

class TestProgramApp : public CWinApp {
public:
    TestProgramApp() : CWinApp(L"TestProgramApp") {}

    BOOL InitInstance() override
    {
        TestSupport::AppendJournalLine(kJournal, "program init");
        const std::vector<std::wstring> arguments = Arguments();
        m_mode = arguments.size() > 1 ? arguments[1] : L"";
        if (m_mode == L"false")
            return FALSE;
        if (m_mode == L"main-window") {
            m_window.Attach(::CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                              GetInstanceHandle(), nullptr));
            SetMainWnd(&m_window);
            ::PostQuitMessage(5);
        }
        if (m_mode == L"load-dll" && arguments.size() > 2)
            ::LoadLibraryW(arguments[2].c_str());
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
        if (m_mode == L"false")
            return 9;
        if (m_mode == L"main-window")
            return CWinApp::ExitInstance();
        return 7;
    }

private:
    std::wstring m_mode;
    CWnd m_window;
};

TestProgramApp s_app;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return AppWinMain(instance);
}
