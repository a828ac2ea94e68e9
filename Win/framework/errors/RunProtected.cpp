#include "RunProtected.h"

#include "MiniDump.h"
#include "SehFrame.h"
#include "StackGuard.h"

#include "base/AutoStorageIndex.h"
#include "base/Exceptions.h"
#include "base/LastErrorPreserver.h"
#include "base/Lock.h"
#include "base/ThrowStack.h"
#include "classlib/CException.h"
#include "options/AppOptions.h"

#include <exception>
#include <new>

namespace Util {

namespace {

// The options that shape every guarded call, read once per process on first use.
struct GuardOptions {
    bool disableExceptionHandler;
    bool debuggerPresent;
    bool installTerminateHandler;
    bool writeMiniDumpOnError;
};

const GuardOptions& Options()
{
    static const GuardOptions options = [] {
        GuardOptions read = {};
        read.disableExceptionHandler = Cmn::AppOptions::GetBool("DisableExceptionHandler", false);
        // Only asked for together with DisableExceptionHandler: without it the value
        // changes nothing, and every option read is a round trip to the registry at the
        // add-on's load.
        read.debuggerPresent = read.disableExceptionHandler && Cmn::AppOptions::GetBool("DebuggerPresent", false);
        read.installTerminateHandler = Cmn::AppOptions::GetBool("InstallTerminateHandler", true);
        read.writeMiniDumpOnError = Cmn::AppOptions::GetBool("WriteMiniDumpOnError", true);
        return read;
    }();
    return options;
}

constexpr DWORD kGuardMarker = 0x6BEFDDB3;

// Published through the thread-local slot while the guarded call that filled it runs.
struct TerminateGuard {
    DWORD marker = kGuardMarker;
    bool installed = false;
    CWnd* window = nullptr;
    const std::wstring* contextText = nullptr;
    const ContextDescriber* contextDescriber = nullptr;
};

// Given back with the module's static objects: a DLL that is unloaded, or refuses its
// load, takes no slot with it.
DWORD GuardSlot()
{
    static const AutoTlsIndex slot(::TlsAlloc());
    return slot.Get();
}

// The filter that was in place when ours was installed; set while ours is installed.
struct FilterInstallation {
    bool installed = false;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

FilterInstallation s_filterInstallation;

// The texts one guarded call collects from its dump frame.
struct FailureTexts {
    std::wstring dumpMessage;
    std::string exceptionText;
    std::wstring dumpPath;
    bool dumpFilterRan = false;
};

// The action inside the dump frame: every exception that leaves the action, thrown ones
// included where the compiler raises them as structured exceptions, is dumped while the
// failing stack is still there; the search then goes on to the handlers outside.
void RunInDumpFrame(const std::function<void()>& action, FailureTexts& texts)
{
    auto body = [&] { action(); };
    auto dump = [&](EXCEPTION_POINTERS* pointers) -> LONG {
        texts.dumpFilterRan = true;
        // A C++ throw (x86_64) also carries the stack that its throw recorded.
        if (const void* thrown = GccThrownObject(*pointers->ExceptionRecord))
            return WriteThrownExceptionMiniDump(thrown, Options().writeMiniDumpOnError, pointers, texts.dumpMessage,
                                                texts.exceptionText, texts.dumpPath, false,
                                                EXCEPTION_CONTINUE_SEARCH);
        return WriteMiniDump(Options().writeMiniDumpOnError, pointers, texts.dumpMessage, texts.exceptionText,
                             texts.dumpPath, false, EXCEPTION_CONTINUE_SEARCH);
    };
    RunInSehFrame(body, dump, nullptr);
}

class ProtectedSection {
public:
    ProtectedSection(CWnd* parent, const std::wstring& contextText, const ContextDescriber& describer)
        : m_parent(parent), m_contextText(contextText), m_describer(describer)
    {
    }

    // The typed handlers, in order, and the frame that takes hardware exceptions; the
    // reports run outside that frame, so a fault while reporting is not taken by it.
    void Run(const std::function<void()>& action)
    {
        bool hardwareException = false;
        try {
            auto guarded = [&] { RunInDumpFrame(action, m_texts); };
            auto takeHardware = [](EXCEPTION_POINTERS* p) -> LONG {
                const DWORD code = p->ExceptionRecord->ExceptionCode;
                return IsGccExceptionCode(code) || code == EXCEPTION_BREAKPOINT ? EXCEPTION_CONTINUE_SEARCH
                                                                                : EXCEPTION_EXECUTE_HANDLER;
            };
            DWORD code = 0;
            hardwareException = RunInSehFrame(guarded, takeHardware, &code);
            // The overflow used up the guard region; the next one needs it back.
            if (hardwareException && code == EXCEPTION_STACK_OVERFLOW)
                RearmStackGuard();
        } catch (const Exception& e) {
            DumpThrownException();
            ReportException(e, Window(), Context(), m_texts.dumpPath);
        } catch (const std::bad_alloc&) {
            DumpThrownException();
            ReportWin32Error("There is not enough free memory to complete this request\r\n\r\n[EXP:456]", Window(),
                             Context(), m_texts.dumpPath);
        } catch (const std::exception& e) {
            DumpThrownException();
            ReportStdException(e, Window(), Context(), m_texts.dumpPath);
        } catch (CResourceException* e) {
            e->Delete();
            DumpThrownException();
            ReportWin32Error("A graphical operation failed. This may be because your PC is running low on graphical "
                             "resources  or an application is consuming excessive amounts of graphical resource.",
                             Window(), Context(), m_texts.dumpPath);
        } catch (CException* e) {
            DumpThrownException();
            ReportCException(e, Window(), Context(), m_texts.dumpPath);
            e->Delete();
        } catch (...) {
            DumpThrownException();
            ReportExceptionText();
        }
        if (hardwareException)
            ReportExceptionText();
    }

    // What the dump frame said about the exception.
    void ReportExceptionText() { ReportWin32Error(m_texts.exceptionText, Window(), Context(), m_texts.dumpPath); }

private:
    // Where the compiler does not raise a C++ throw as a structured exception (i686), the
    // dump frame's filter never sees it: the dump is written from the handler instead,
    // without the failing stack but with the process's state and the stack that the throw
    // recorded.
    void DumpThrownException()
    {
        if (!m_texts.dumpFilterRan)
            WriteThrownExceptionMiniDump(HandledExceptionObject(), Options().writeMiniDumpOnError, nullptr,
                                         m_texts.dumpMessage, m_texts.exceptionText, m_texts.dumpPath, false, 0);
    }

    std::wstring Context() const { return BuildErrorContext(m_contextText, m_describer, m_texts.dumpMessage); }
    CWnd* Window() const { return ReportWindow(m_parent); }

    CWnd* m_parent;
    const std::wstring& m_contextText;
    const ContextDescriber& m_describer;
    FailureTexts m_texts;
};

// GCC's runtime keeps one terminate handler per process, not one per thread: the guarded
// calls of all threads share one installation, made by the first of them to start and
// undone by the last to end. Which call a terminate reports is the thread's own record.
class SharedTerminateHandler {
public:
    static void Acquire()
    {
        const AutoLock lock(s_lock);
        if (s_users++ == 0)
            s_previous = std::set_terminate(TerminateHandler);
    }

    static void Release()
    {
        const AutoLock lock(s_lock);
        if (--s_users == 0)
            std::set_terminate(s_previous);
    }

    // What a terminate on a thread without a guarded call falls back to.
    static std::terminate_handler Previous()
    {
        const AutoLock lock(s_lock);
        return s_previous;
    }

private:
    static Lock s_lock;
    static int s_users;
    static std::terminate_handler s_previous;
};

Lock SharedTerminateHandler::s_lock;
int SharedTerminateHandler::s_users = 0;
std::terminate_handler SharedTerminateHandler::s_previous = nullptr;

// Publishes the call's record and holds the terminate handler for the call's lifetime,
// unless an outer guarded call on this thread already published its own.
class TerminateHandlerScope {
public:
    TerminateHandlerScope(TerminateGuard& guard) : m_guard(guard)
    {
        const DWORD slot = GuardSlot();
        if (!Options().installTerminateHandler || slot == TLS_OUT_OF_INDEXES || ::TlsGetValue(slot))
            return;
        if (!::TlsSetValue(slot, &m_guard))
            return;
        SharedTerminateHandler::Acquire();
        m_guard.installed = true;
    }

    ~TerminateHandlerScope() { Leave(); }

    // Also called when an exception taken outside the guarded call unwinds it, which skips
    // the destructor; later calls on the thread must not find this frame's record.
    void Leave()
    {
        if (!m_guard.installed)
            return;
        m_guard.installed = false;
        // The terminate handler may have cleared the slot already.
        if (::TlsGetValue(GuardSlot()) == &m_guard)
            ::TlsSetValue(GuardSlot(), nullptr);
        SharedTerminateHandler::Release();
    }

    TerminateHandlerScope(const TerminateHandlerScope&) = delete;
    TerminateHandlerScope& operator=(const TerminateHandlerScope&) = delete;

private:
    TerminateGuard& m_guard;
};

}  // namespace

void RunProtected(const std::function<void()>& action, CWnd* parent, const std::wstring& contextText,
                  const ContextDescriber& describer)
{
    LastErrorPreserver keepLastError;
    ReserveStackForOverflowReports();

    const GuardOptions& options = Options();
    if (options.disableExceptionHandler && (options.debuggerPresent || ::IsDebuggerPresent())) {
        FailureTexts unused;
        RunInDumpFrame(action, unused);
        return;
    }

    TerminateGuard guard;
    guard.window = parent;
    guard.contextText = &contextText;
    guard.contextDescriber = &describer;
    TerminateHandlerScope terminateScope(guard);

    ProtectedSection section(parent, contextText, describer);
    auto body = [&] { section.Run(action); };
    auto takeBreakpoint = [](EXCEPTION_POINTERS* p) -> LONG {
        return p->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT ? EXCEPTION_EXECUTE_HANDLER
                                                                         : EXCEPTION_CONTINUE_SEARCH;
    };
    // A fault while reporting goes on to the caller's frames; when one of them takes it,
    // the unwind over this call gives back what the call holds.
    auto guardedAndReported = [&] {
        if (RunInSehFrame(body, takeBreakpoint, nullptr))
            section.ReportExceptionText();
    };
    auto leave = [&] { terminateScope.Leave(); };
    RunWithUnwindHandler(guardedAndReported, leave);
}

void TerminateHandler()
{
    const DWORD slot = GuardSlot();
    auto* guard = slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<TerminateGuard*>(::TlsGetValue(slot));
    if (!guard || guard->marker != kGuardMarker) {
        // Not this thread's guarded call: what was in place before the guarded calls.
        if (const std::terminate_handler previous = SharedTerminateHandler::Previous())
            previous();
        return;
    }
    // A second terminate while this one is reported finds nothing.
    ::TlsSetValue(slot, nullptr);

    FailureTexts texts;
    if (Options().writeMiniDumpOnError) {
        auto breakHere = [] { ::DebugBreak(); };
        auto dump = [&](EXCEPTION_POINTERS* pointers) -> LONG {
            return WriteMiniDump(true, pointers, texts.dumpMessage, texts.exceptionText, texts.dumpPath, true,
                                 EXCEPTION_EXECUTE_HANDLER);
        };
        RunInSehFrame(breakHere, dump, nullptr);
    }
    const std::wstring context = BuildErrorContext(*guard->contextText, *guard->contextDescriber, texts.dumpMessage);
    ReportWin32Error("An abnormal termination occurred.", ReportWindow(guard->window), context, texts.dumpPath);
}

void InstallTopLevelExceptionFilter()
{
    GuardSlot();
    if (!s_filterInstallation.installed && Cmn::AppOptions::GetBool("TopLevelExceptionHandler", false)) {
        s_filterInstallation.previous = ::SetUnhandledExceptionFilter(TopLevelExceptionFilter);
        s_filterInstallation.installed = true;
    }
}

void RemoveTopLevelExceptionFilter()
{
    if (!s_filterInstallation.installed)
        return;
    s_filterInstallation.installed = false;
    // A filter installed after ours stays: it may chain to ours, but it is not ours to remove.
    const LPTOP_LEVEL_EXCEPTION_FILTER current = ::SetUnhandledExceptionFilter(s_filterInstallation.previous);
    if (current != TopLevelExceptionFilter)
        ::SetUnhandledExceptionFilter(current);
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers)
{
    FailureTexts texts;
    WriteMiniDump(Options().writeMiniDumpOnError, pointers, texts.dumpMessage, texts.exceptionText, texts.dumpPath,
                  true, 0);
    ReportWin32Error("Top Level Error - " + texts.exceptionText, ReportWindow(nullptr), texts.dumpMessage,
                     texts.dumpPath);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace Util
