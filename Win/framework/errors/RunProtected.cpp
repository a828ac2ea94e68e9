#include "RunProtected.h"

#include "RunProtectedInternal.h"
#include "SehFrame.h"
#include "StackGuard.h"
#include "TerminateHandler.h"

#include "base/Exceptions.h"
#include "base/LastErrorPreserver.h"
#include "base/ThrowStack.h"
#include "classlib/CException.h"

#include <exception>
#include <new>

namespace Util {

namespace {

// The action inside the dump frame: every exception that leaves the action, thrown ones
// included where the compiler raises them as structured exceptions, is dumped while the
// failing stack is still there; the search then goes on to the handlers outside.
void RunInDumpFrame(const std::function<void()>& action, FailureTexts& texts)
{
    auto body = [&] { action(); };
    auto dump = [&](EXCEPTION_POINTERS* pointers) -> LONG {
        texts.dumpFilterRan = true;
        // A C++ throw (x86_64) also carries the stack that its throw recorded.
        return WriteFailureDump(texts, pointers, false, EXCEPTION_CONTINUE_SEARCH,
                                GccThrownObject(*pointers->ExceptionRecord));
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
            WriteFailureDump(m_texts, nullptr, false, 0, HandledExceptionObject());
    }

    std::wstring Context() const { return BuildErrorContext(m_contextText, m_describer, m_texts.dumpMessage); }
    CWnd* Window() const { return ReportWindow(m_parent); }

    CWnd* m_parent;
    const std::wstring& m_contextText;
    const ContextDescriber& m_describer;
    FailureTexts m_texts;
};

}  // namespace

void RunProtected(const std::function<void()>& action, CWnd* parent, const std::wstring& contextText,
                  const ContextDescriber& describer)
{
    LastErrorPreserver keepLastError;
    ReserveStackForOverflowReports();

    const GuardOptions& options = GuardOptions::Get();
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

}  // namespace Util
