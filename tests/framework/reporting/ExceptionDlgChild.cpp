// Child process of the error dialog's tests: the dialog keeps process-wide state (one
// dialog at a time, a report sent once per process) and its Exit ends the process, so
// each scenario runs in a process of its own. Usage:
//   exception_dlg_child <scenario> <option key> <error server URL> <kind> <text> <dump path>
// The option store works on HKEY_CURRENT_USER\<option key> and uploads go to the URL; the
// text comes with its line breaks escaped (TestSupport::EscapeLineBreaks).
// Prints "result=<n>" for each dialog shown through ShowExceptionDialog, "returned" when a
// guarded call continues, "box icon=<warning|information|error|other|none> waiting=<n>"
// for each message box the main thread shows (its icon and the application's wait-cursor
// count while it shows), and "end" before it ends with exit code 7.
#include "ExceptionDlgChild.h"

#include "base/Lock.h"
#include "base/TextConversion.h"
#include "classlib/CWinApp.h"
#include "errors/ExceptionPresenter.h"
#include "errors/RunProtected.h"
#include "options/AppOptions.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/ReportingResources.h"
#include "reporting/ShowExceptionDialog.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ChildScenario.h"
#include "support/processes/HardwareFaults.h"
#include "support/processes/TestThread.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Report {
    std::wstring kind;
    std::wstring text;
    std::wstring dumpPath;
};

Report g_report;

void Print(const char* line)
{
    // Lines of several threads stay whole.
    static Util::Lock printing;
    const Util::AutoLock lock(printing);
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void ShowAndPrintResult()
{
    const int result = GUI::ShowExceptionDialog(g_report.kind, g_report.text, nullptr, g_report.dumpPath);
    Print(("result=" + std::to_string(result)).c_str());
}

// A failure in a guarded call, reported as the running program would report it.
void FailInAGuardedCall(const std::function<void()>& failure)
{
    Util::RunProtected(failure, nullptr, L"ExceptionDlgChild");
    Print("returned");
}

void ThrowInAGuardedCall(const std::string& what)
{
    FailInAGuardedCall([&what] { throw std::runtime_error(what); });
}

void ThrowSecondError()
{
    ThrowInAGuardedCall("second error");
}
void FaultInAGuardedCall()
{
    FailInAGuardedCall(TestSupport::WriteThroughNullPointer);
}

// The second failure of a scenario, started from inside the first dialog's message loop
// as a failing handler running while the dialog is open would; a thread it starts is
// joined once the dialog has closed.
std::function<void()> g_secondFailure;
std::optional<TestSupport::TestThread> g_secondFailureThread;

void CALLBACK FailWhileTheDialogIsOpen(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    g_secondFailure();
}

void ShowWhileFailing(std::function<void()> secondFailure)
{
    g_secondFailure = std::move(secondFailure);
    ::SetTimer(nullptr, 0, 100, &FailWhileTheDialogIsOpen);
    ShowAndPrintResult();
    if (g_secondFailureThread)
        g_secondFailureThread->Join();
}

void OnAnotherThread(void (*failure)())
{
    g_secondFailureThread.emplace(failure);
}

void ReportOnTwoThreadsAtOnce()
{
    const HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto showWhenStarted = [start] {
        ::WaitForSingleObject(start, INFINITE);
        ShowAndPrintResult();
    };
    TestSupport::TestThread first(showWhenStarted);
    TestSupport::TestThread second(showWhenStarted);
    ::SetEvent(start);
    first.Join();
    second.Join();
    ::CloseHandle(start);
}

// Told inside this process: under Wine each process has handles of its own for the
// system's icons, and another process cannot read an icon's bits.
const char* IconName(HICON icon)
{
    if (!icon)
        return "none";
    if (icon == ::LoadIconW(nullptr, IDI_WARNING))
        return "warning";
    if (icon == ::LoadIconW(nullptr, IDI_INFORMATION))
        return "information";
    if (icon == ::LoadIconW(nullptr, IDI_ERROR))
        return "error";
    return "other";
}

BOOL CALLBACK FindIconControl(HWND child, LPARAM found)
{
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Notes each message box as it first becomes active, with its icon (set by then) and the
// application's wait-cursor count; the test cannot have answered it yet.
LRESULT CALLBACK NoteMessageBoxIcon(int code, WPARAM wParam, LPARAM lParam)
{
    static HWND lastBox = nullptr;
    const auto window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    if (code == HCBT_ACTIVATE && window != lastBox && ::GetClassNameW(window, className, 16) &&
        std::wstring(className) == L"#32770" && !::GetDlgItem(window, IDC_SEND_ERROR) &&
        !::GetDlgItem(window, IDC_UPLOAD_PROGRESS)) {
        lastBox = window;
        HWND iconControl = nullptr;
        ::EnumChildWindows(window, &FindIconControl, reinterpret_cast<LPARAM>(&iconControl));
        const auto icon = iconControl ? reinterpret_cast<HICON>(::SendMessageW(iconControl, STM_GETICON, 0, 0))
                                      : nullptr;
        Print((std::string("box icon=") + IconName(icon) +
               " waiting=" + std::to_string(CWinApp::GetCurrent()->GetWaitCursorCount()))
                  .c_str());
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// clang-format off
const std::vector<TestSupport::ScenarioAction> kScenarios = {
    {"show", [] {
        ShowAndPrintResult();
     }},
    {"show-twice", [] {
        ShowAndPrintResult();
        ShowAndPrintResult();
     }},
    {"guarded", [] {
        ThrowInAGuardedCall(Util::WideToUtf8(g_report.text));
     }},
    {"error-while-open", [] {
        ShowWhileFailing(ThrowSecondError);
     }},
    {"fault-while-open", [] {
        ShowWhileFailing(FaultInAGuardedCall);
     }},
    {"error-on-other-thread-while-open", [] {
        ShowWhileFailing([] { OnAnotherThread(ThrowSecondError); });
     }},
    {"fault-on-other-thread-while-open", [] {
        ShowWhileFailing([] { OnAnotherThread(FaultInAGuardedCall); });
     }},
    {"two-threads", [] {
        ReportOnTwoThreadsAtOnce();
     }},
};
// clang-format on

}  // namespace

int main()
{
    return TestSupport::RunScenarioFromCommandLine(TestSupport::ScenariosAround(
        kScenarios, [](const TestSupport::ScenarioArguments& arguments, const std::function<void()>& action) {
            if (arguments.size() != 5)
                return 1;
            CWinApp app(kExceptionDlgChildAppName);
            Cmn::AppOptions::Initialize(arguments[0]);
            VtUI::SetErrorServerUrlForTesting(Util::WideToAnsi(arguments[1]));
            g_report = {arguments[2],
                        Util::Utf8ToWide(TestSupport::UnescapeLineBreaks(Util::WideToUtf8(arguments[3]))),
                        arguments[4]};
            // As the application core installs it at start-up.
            Util::SetExceptionDialog(GUI::ShowExceptionDialog);
            ::SetWindowsHookExW(WH_CBT, &NoteMessageBoxIcon, nullptr, ::GetCurrentThreadId());
            action();
            Print("end");
            return 7;
        }));
}
