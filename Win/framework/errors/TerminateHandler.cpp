#include "TerminateHandler.h"

#include "RunProtectedInternal.h"
#include "SehFrame.h"

#include "base/Lock.h"
#include "base/ThrowStack.h"

#include <exception>

namespace Util {

namespace {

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

}  // namespace

TerminateHandlerScope::TerminateHandlerScope(TerminateGuard& guard) : m_guard(guard)
{
    const DWORD slot = GuardSlot();
    if (!GuardOptions::Get().installTerminateHandler || slot == TLS_OUT_OF_INDEXES || ::TlsGetValue(slot))
        return;
    if (!::TlsSetValue(slot, &m_guard))
        return;
    SharedTerminateHandler::Acquire();
    m_guard.installed = true;
}

void TerminateHandlerScope::Leave()
{
    if (!m_guard.installed)
        return;
    m_guard.installed = false;
    // The terminate handler may have cleared the slot already.
    if (::TlsGetValue(GuardSlot()) == &m_guard)
        ::TlsSetValue(GuardSlot(), nullptr);
    SharedTerminateHandler::Release();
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
    if (GuardOptions::Get().writeMiniDumpOnError) {
        // An exception that ended in terminate is still the one handled: the dump carries
        // the stack its throw recorded.
        const void* thrown = HandledExceptionObject();
        auto breakHere = [] { ::DebugBreak(); };
        auto dump = [&](EXCEPTION_POINTERS* pointers) -> LONG {
            return WriteFailureDump(texts, pointers, true, EXCEPTION_EXECUTE_HANDLER, thrown);
        };
        RunInSehFrame(breakHere, dump, nullptr);
    }
    const std::wstring context = BuildErrorContext(*guard->contextText, *guard->contextDescriber, texts.dumpMessage);
    ReportWin32Error("An abnormal termination occurred.", ReportWindow(guard->window), context, texts.dumpPath);
}

}  // namespace Util
