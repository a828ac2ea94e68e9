// Child process of the guarded-call tests: a report may end the process, and the guard's
// options, dump and terminate handler are process-wide. Usage:
//   run_protected_child <scenario> <option key> <answer: continue|exit>
// Every report is printed ("report kind=", "text=", "window=", "dump=" lines, line breaks
// as "\r" and "\n"), answered as told; "returned" follows when the guarded call returns.
#include "ThrowSites.h"

#include "base/Exceptions.h"
#include "base/Lock.h"
#include "base/TextConversion.h"
#include "classlib/CDialog.h"
#include "classlib/CException.h"
#include "classlib/CWinApp.h"
#include "classlib/CWnd.h"
#include "errors/CatchMsgLevelException.h"
#include "errors/ExceptionPresenter.h"
#include "errors/MiniDump.h"
#include "errors/RunProtected.h"
#include "errors/SehFrame.h"
#include "errors/StackGuard.h"
#include "errors/TopLevelExceptionFilter.h"
#include "gui/SizingDialog.h"
#include "options/AppOptions.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ChildScenario.h"
#include "support/processes/ClockLongAfterLoad.h"
#include "support/processes/HardwareFaults.h"
#include "support/processes/TestThread.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int g_answer = 1;
// The next report faults once it is printed, as a broken presentation would.
bool g_faultInNextReport = false;
// Runs once a report is printed, before it is answered: the user is still reading it.
std::function<void()> g_whileTheReportShows;

int PrintReport(const std::wstring& kind, const std::wstring& text, CWnd* window, const std::wstring& dumpPath)
{
    {
        // Reports of several threads keep their lines together.
        static Util::Lock printing;
        const Util::AutoLock lock(printing);
        std::printf("report kind=%s\ntext=%s\nwindow=%p\ndump=%s\n", TestSupport::EscapeLineBreaks(kind).c_str(),
                    TestSupport::EscapeLineBreaks(text).c_str(),
                    static_cast<void*>(window ? window->GetSafeHwnd() : nullptr),
                    TestSupport::EscapeLineBreaks(dumpPath).c_str());
        std::fflush(stdout);
    }
    if (g_whileTheReportShows)
        g_whileTheReportShows();
    // Outside the lock: the frame that takes the fault skips the lock's release.
    if (g_faultInNextReport) {
        g_faultInNextReport = false;
        TestSupport::WriteThroughNullPointer();
    }
    return g_answer;
}

void Guarded(const std::function<void()>& action, const wchar_t* context = L"RunProtectedChild")
{
    Util::RunProtected(action, nullptr, context);
    std::printf("returned\n");
    std::fflush(stdout);
}

// A fault on this thread while another thread, inside a DLL's load, holds the loader
// lock and then faults too: each is reported, neither waits for the other for ever.
HANDLE g_loaderLockHeld = nullptr;

void FaultInsideAttach()
{
    ::SetEvent(g_loaderLockHeld);
    // Time for the other thread's fault to reach the dump writer and wait for the loader.
    ::Sleep(1500);
    Guarded(TestSupport::DivideIntegerByZero, L"Inside attach");
}

void FaultBesideALoaderLockHolder()
{
    g_loaderLockHeld = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wchar_t address[32];
    std::swprintf(address, sizeof address / sizeof address[0], L"%llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(&FaultInsideAttach)));
    ::SetEnvironmentVariableW(L"ATTACH_CALLBACK", address);
    TestSupport::TestThread loader(
        [] { ::LoadLibraryW(TestSupport::SiblingPath(L"attach_callback_module.dll").c_str()); });
    ::WaitForSingleObject(g_loaderLockHeld, INFINITE);
    Guarded(TestSupport::WriteThroughNullPointer, L"Beside the loader");
    loader.Join();
}

// The option key of this run.
std::wstring g_optionKey;

// A DLL whose start-up fails reports from inside its entry point; nothing it started may
// run on once the loader has unmapped it.
void LoadAModuleWhoseStartUpFails()
{
    ::SetEnvironmentVariableW(L"STARTUP_ERROR_OPTIONS", g_optionKey.c_str());
    const HMODULE module = ::LoadLibraryW(TestSupport::SiblingPath(L"startup_error_module.dll").c_str());
    std::printf(module ? "loaded\n" : "refused\n");
    std::fflush(stdout);
    ::Sleep(2000);
    std::printf("host runs on\n");
}

// The filter a host had in place before the guard's own.
LONG WINAPI PrintHostFilter(EXCEPTION_POINTERS*)
{
    std::printf("host filter ran\n");
    std::fflush(stdout);
    ::ExitProcess(0);
}

// A window whose handler of WM_APP throws.
class ThrowingWindow : public CWnd {
protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_APP)
            throw std::runtime_error("handler failed");
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

void SendToThrowingWindow()
{
    CatchMsgLevelException<ThrowingWindow> window;
    const HWND handle =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    window.SubclassWindow(handle);
    const LRESULT result = ::SendMessageW(handle, WM_APP, 1, -1);
    std::printf("message result=%ld\n", static_cast<long>(result));
    ::DestroyWindow(handle);
}

DWORD WINAPI StayInsideAGuardedCall(void* inside)
{
    Util::RunProtected(
        [inside] {
            ::SetEvent(inside);
            ::Sleep(INFINITE);
        },
        nullptr, L"Other");
    return 0;
}

// Returns once another thread is inside a guarded call that never ends.
void StartThreadInsideAGuardedCall()
{
    HANDLE inside = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::CloseHandle(::CreateThread(nullptr, 0, StayInsideAGuardedCall, inside, 0, nullptr));
    ::WaitForSingleObject(inside, INFINITE);
}

// A terminate on this thread while another thread is inside a guarded call of its own.
void TerminateBesideAnotherGuardedThread()
{
    StartThreadInsideAGuardedCall();
    Guarded([] { std::terminate(); }, L"Second");
}

// Four threads inside guarded calls at once, "Thread 1" to "Thread 4"; the second one
// terminates. The others stay inside their calls until its report shows, and the report is
// answered once they have finished (or after 20 seconds, with "others hang").
void TerminateOnOneOfFourGuardedThreads()
{
    constexpr int kThreads = 4;
    constexpr int kTerminating = 2;
    const HANDLE allInside = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE reportShows = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE othersFinished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> inside{0};
    std::atomic<int> finished{0};
    g_whileTheReportShows = [&] {
        ::SetEvent(reportShows);
        if (::WaitForSingleObject(othersFinished, 20000) != WAIT_OBJECT_0)
            std::printf("others hang\n");
    };
    const std::wstring contexts[kThreads] = {L"Thread 1", L"Thread 2", L"Thread 3", L"Thread 4"};
    std::vector<TestSupport::TestThread> threads;
    for (int number = 1; number <= kThreads; ++number) {
        threads.emplace_back([&, number] {
            Guarded(
                [&] {
                    if (++inside == kThreads)
                        ::SetEvent(allInside);
                    ::WaitForSingleObject(allInside, INFINITE);
                    if (number == kTerminating)
                        std::terminate();
                    ::WaitForSingleObject(reportShows, INFINITE);
                },
                contexts[number - 1].c_str());
            if (++finished == kThreads - 1)
                ::SetEvent(othersFinished);
        });
    }
    for (TestSupport::TestThread& thread : threads)
        thread.Join();
}

// Two threads fault in guarded calls at the same moment.
void FaultOnTwoThreadsAtOnce()
{
    HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto faultWhenStarted = [start] {
        ::WaitForSingleObject(start, INFINITE);
        Guarded(TestSupport::WriteThroughNullPointer);
    };
    TestSupport::TestThread first(faultWhenStarted);
    TestSupport::TestThread second(faultWhenStarted);
    ::SetEvent(start);
    first.Join();
    second.Join();
    ::CloseHandle(start);
}

// The dialog template of RunProtectedChild.rc.
constexpr UINT kGuardedDialog = 100;

// A dialog whose OK handler throws once it is shown, after asking to be cancelled.
class DialogWithFailingOk : public CatchMsgLevelException<CDialog> {
public:
    DialogWithFailingOk() : CatchMsgLevelException<CDialog>(kGuardedDialog) {}

    BOOL OnInitDialog() override
    {
        PostMessage(WM_COMMAND, IDOK);
        return CatchMsgLevelException<CDialog>::OnInitDialog();
    }

protected:
    void OnOK() override
    {
        std::printf("dialog=%p\n", static_cast<void*>(m_hWnd));
        PostMessage(WM_COMMAND, IDCANCEL);
        throw std::runtime_error("OK failed");
    }
};

// A sizing dialog whose own handler of WM_APP, in the class above the guarded base,
// throws. Once shown it sends itself that message, prints the answer and ends.
class SizingDialogWithFailingHandler : public GUI::SizingDialog {
public:
    SizingDialogWithFailingHandler() : GUI::SizingDialog(kGuardedDialog, nullptr, false) {}

    BOOL OnInitDialog() override
    {
        PostMessage(WM_APP + 1);
        return GUI::SizingDialog::OnInitDialog();
    }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_APP) {
            *result = 5;
            throw std::runtime_error("sizing dialog handler failed");
        }
        if (message == WM_APP + 1) {
            std::printf("dialog=%p\n", static_cast<void*>(m_hWnd));
            std::printf("message result=%ld\n", static_cast<long>(SendMessage(WM_APP, 1, 2)));
            EndDialog(IDOK);
            *result = 0;
            return TRUE;
        }
        return GUI::SizingDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

HWND CreateVisiblePopup()
{
    return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

// The owner of a guarded call is destroyed inside it, before the error: the report goes to
// the application's main window.
void ReportToADestroyedOwner()
{
    CWinApp app(L"RunProtectedChild");
    CWnd mainWindow;
    mainWindow.Attach(CreateVisiblePopup());
    app.SetMainWnd(&mainWindow);
    std::printf("main=%p\n", static_cast<void*>(mainWindow.GetSafeHwnd()));

    CWnd owner;
    owner.Attach(CreateVisiblePopup());
    Util::RunProtected(
        [&owner] {
            ::DestroyWindow(owner.GetSafeHwnd());
            throw std::runtime_error("owner gone");
        },
        &owner, L"RunProtectedChild");
    owner.Detach();
    mainWindow.DestroyWindow();
}

// Wine starts a thread with one guard page whatever the thread's stack guarantee, and
// then cannot dispatch a 64-bit overflow on what is left below it; Windows widens the
// guard region to the guarantee as the stack grows. The scenario widens it first, as
// Windows would have. Under qemu's 32-bit emulation a guard page that the program sets
// brings the emulator down, and Wine's own guard page leaves room enough there.
void OverflowStackWithWindowsGuardRegion()
{
    if (TestSupport::DeliveredFaultCode(EXCEPTION_ACCESS_VIOLATION) == EXCEPTION_ACCESS_VIOLATION)
        Util::RearmStackGuard();
    TestSupport::OverflowStack();
}

// A throw that leaves a function that may not throw: the runtime calls terminate with the
// exception still the one being handled.
void ThrowThroughNoexcept() noexcept
{
    ThrowSites::ThrowFromSecondSite();
}

// A guarded call whose report faults, from deeper in the stack than the calls after it;
// a frame outside takes that fault. The stack it used is then overwritten, so that what
// the call left behind is gone as a dead frame's contents would be.
__attribute__((noinline)) void GuardedCallWhoseReportFaults()
{
    volatile char deeper[2048];
    deeper[0] = 0;
    g_faultInNextReport = true;
    auto guarded = [] { Util::RunProtected(TestSupport::WriteThroughNullPointer, nullptr, L"First"); };
    auto takeAll = [](EXCEPTION_POINTERS* p) -> LONG {
        return Util::IsGccExceptionCode(p->ExceptionRecord->ExceptionCode) ? EXCEPTION_CONTINUE_SEARCH
                                                                           : EXCEPTION_EXECUTE_HANDLER;
    };
    if (Util::RunInSehFrame(guarded, takeAll, nullptr))
        std::printf("fault in report taken outside\n");
    deeper[1] = deeper[0];
}

__attribute__((noinline)) void OverwriteStackBelow()
{
    volatile char below[16384];
    for (std::size_t i = 0; i < sizeof below; ++i)
        below[i] = 0;
}

// A fault on a thread of its own, in a guarded call; gives up after 20 seconds.
void FaultOnAnotherThread()
{
    const HANDLE finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TestSupport::TestThread other([finished] {
        Guarded(TestSupport::DivideIntegerByZero, L"Other");
        ::SetEvent(finished);
    });
    if (::WaitForSingleObject(finished, 20000) != WAIT_OBJECT_0) {
        std::printf("other thread hangs\n");
        std::fflush(stdout);
        ::TerminateProcess(::GetCurrentProcess(), 9);
    }
    other.Join();
    ::CloseHandle(finished);
}

// An exception thrown on another thread and rethrown here, in a guarded call, after this
// thread threw one of its own, which stays alive: the throw record of this thread is not
// the rethrown exception's.
void RethrowFromAnotherThread()
{
    std::exception_ptr ownThrow;
    try {
        ThrowSites::ThrowFromSecondSite();
    } catch (...) {
        ownThrow = std::current_exception();
    }
    std::exception_ptr otherThreadsThrow;
    TestSupport::TestThread([&] {
        try {
            ThrowSites::FirstCallerOfFirstSite();
        } catch (...) {
            otherThreadsThrow = std::current_exception();
        }
    }).Join();
    Guarded([&] { std::rethrow_exception(otherThreadsThrow); });
}

// The scenarios, each run after the guard is set up; "end" follows when it returns.
// clang-format off
const std::vector<TestSupport::ScenarioAction> kScenarios = {
    {"access-violation", [] {
        Guarded(TestSupport::WriteThroughNullPointer);
     }},
    {"divide-by-zero", [] {
        Guarded(TestSupport::DivideIntegerByZero);
     }},
    {"win32-exception", [] {
        Guarded([] { throw Util::Win32Exception(L"Failed to open file 'x'", ERROR_FILE_NOT_FOUND); });
     }},
    {"std-exception", [] {
        Guarded([] { throw std::runtime_error("plain failure"); });
     }},
    {"bad-alloc", [] {
        Guarded([] {
            volatile std::size_t huge = static_cast<std::size_t>(-1) / 2;
            char* volatile kept = new char[huge];
            delete[] kept;
        });
     }},
    {"memory-exception", [] {
        Guarded([] { throw new CMemoryException; });
     }},
    {"resource-exception", [] {
        Guarded([] { throw new CResourceException; });
     }},
    {"first-site-from-first-caller", [] {
        Guarded(ThrowSites::FirstCallerOfFirstSite);
     }},
    {"first-site-from-second-caller", [] {
        Guarded(ThrowSites::SecondCallerOfFirstSite);
     }},
    {"second-site", [] {
        Guarded(ThrowSites::ThrowFromSecondSite);
     }},
    {"rethrown-from-another-thread", [] {
        RethrowFromAnotherThread();
     }},
    {"thrown-int", [] {
        Guarded([] { throw 42; });
     }},
    {"breakpoint", [] {
        Guarded([] { ::DebugBreak(); });
     }},
    {"terminate", [] {
        Guarded([] { std::terminate(); });
     }},
    {"thrown-through-noexcept", [] {
        Guarded(ThrowThroughNoexcept);
     }},
    {"terminate-on-one-of-four-threads", [] {
        TerminateOnOneOfFourGuardedThreads();
     }},
    {"terminate-beside-other-thread", [] {
        TerminateBesideAnotherGuardedThread();
     }},
    {"nested-terminate", [] {
        Guarded([] { Util::RunProtected([] { std::terminate(); }, nullptr, L"Inner"); }, L"Outer");
     }},
    {"two-errors", [] {
        Guarded(TestSupport::WriteThroughNullPointer);
        Guarded(TestSupport::DivideIntegerByZero);
     }},
    {"escape", [] {
        try {
            Guarded([] { throw Util::Win32Exception(L"escaping", ERROR_ACCESS_DENIED); });
        } catch (const Util::Exception& e) {
            std::printf("escaped %s\n", e.what());
        }
     }},
    {"last-error", [] {
        ::SetLastError(1234);
        Util::RunProtected([] {
            ::SetLastError(5);
            throw Util::Win32Exception(L"step failed", 5);
        }, nullptr, L"RunProtectedChild");
        std::printf("last error=%lu\n", static_cast<unsigned long>(::GetLastError()));
     }},
    {"top-level", [] {
        Util::InstallTopLevelExceptionFilter();
        TestSupport::WriteThroughNullPointer();
     }},
    {"window-message", [] {
        SendToThrowingWindow();
     }},
    {"fault-beside-loader-lock-holder", [] {
        FaultBesideALoaderLockHolder();
     }},
    {"load-failing-module", [] {
        LoadAModuleWhoseStartUpFails();
     }},
    {"top-level-removed", [] {
        ::SetUnhandledExceptionFilter(PrintHostFilter);
        Util::InstallTopLevelExceptionFilter();
        Util::RemoveTopLevelExceptionFilter();
        TestSupport::WriteThroughNullPointer();
     }},
    {"two-threads-fault", [] {
        FaultOnTwoThreadsAtOnce();
     }},
    {"terminate-unguarded-beside-guarded-thread", [] {
        StartThreadInsideAGuardedCall();
        std::printf("terminating\n");
        std::fflush(stdout);
        std::terminate();
     }},
    {"dialog-handler", [] {
        DialogWithFailingOk dialog;
        const INT_PTR result = dialog.DoModal();
        std::printf("dialog result=%ld\n", static_cast<long>(result));
     }},
    {"sizing-dialog-handler", [] {
        SizingDialogWithFailingHandler dialog;
        std::printf("dialog result=%ld\n", static_cast<long>(dialog.DoModal()));
     }},
    {"destroyed-owner", [] {
        ReportToADestroyedOwner();
     }},
    {"stack-overflow", [] {
        Guarded(OverflowStackWithWindowsGuardRegion);
     }},
    {"stack-overflow-twice", [] {
        Guarded(OverflowStackWithWindowsGuardRegion);
        Guarded(TestSupport::OverflowStack);
     }},
    {"dump-writer-fault-then-other-thread", [] {
        Util::SetDumpFileWriterForTesting([](HANDLE, MINIDUMP_TYPE, MINIDUMP_EXCEPTION_INFORMATION*) -> BOOL {
            TestSupport::WriteThroughNullPointer();
            return TRUE;
        });
        Guarded(TestSupport::WriteThroughNullPointer);
        FaultOnAnotherThread();
     }},
    {"report-fault-then-terminate", [] {
        GuardedCallWhoseReportFaults();
        OverwriteStackBelow();
        Guarded([] { std::terminate(); }, L"Second");
     }},
};
// clang-format on

}  // namespace

int main()
{
    return TestSupport::RunScenarioFromCommandLine(TestSupport::ScenariosAround(
        kScenarios, [](const TestSupport::ScenarioArguments& arguments, const std::function<void()>& action) {
            if (arguments.size() != 2)
                return 1;
            // Runs as a process long after its load: the guard's tests are about reports
            // and dumps, and the dump writer's wait after start-up (which the dump's own
            // tests show) would only hold every dumping child back three seconds.
            const TestSupport::ClockLongAfterLoad clock;
            g_optionKey = arguments[0];
            Cmn::AppOptions::Initialize(arguments[0]);
            g_answer = arguments[1] == L"continue" ? 1 : 2;
            Util::SetExceptionPresenterForTesting(PrintReport);
            action();
            std::printf("end\n");
            return 7;
        }));
}
