#include "HelperThreadCall.h"

#include "base/AutoCloseHandle.h"
#include "base/AutoFreeLibrary.h"
#include "classlib/AppEntryPoints.h"

#include <windows.h>

#include <memory>
#include <new>

namespace Util {

// The thread is made on demand rather than kept ready: a thread kept ready would have to
// be ended when the module unloads, and that means waiting for its exit under the loader
// lock, which the exit itself needs. A thread made here holds a reference to this module
// and ends with FreeLibraryAndExitThread, so it never outlives the module's code, and
// nobody waits for its exit: the caller waits only for the work to finish.

namespace {

// How long the caller waits for the thread to take the call before doing without it.
constexpr DWORD kStartTimeLimitMs = 5000;

enum CallState : LONG { kWaiting, kTaken, kAbandoned };

// Shared by the caller and the thread; whichever lets go of it last deletes it, since a
// thread that starts late may find its caller long gone.
struct HelperCall {
    HelperCall(void (*work)(void*), void* context, void (*release)(void*), HMODULE module)
        : work(work),
          context(context),
          release(release),
          module(module),
          finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~HelperCall()
    {
        if (release)
            release(context);
    }
    HelperCall(const HelperCall&) = delete;
    HelperCall& operator=(const HelperCall&) = delete;

    void (*work)(void*);
    void* context;
    void (*release)(void*);
    HMODULE module;
    AutoCloseHandle finished;  // set when the work is done
    LONG state = kWaiting;
    LONG references = 2;
};

void LetGo(HelperCall* call)
{
    if (::InterlockedDecrement(&call->references) == 0)
        delete call;
}

DWORD WINAPI HelperThreadMain(void* parameter)
{
    auto* call = static_cast<HelperCall*>(parameter);
    const HMODULE module = call->module;
    if (::InterlockedCompareExchange(&call->state, kTaken, kWaiting) == kWaiting) {
        call->work(call->context);
        ::SetEvent(call->finished.Get());
    }
    LetGo(call);
    ::FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool CallOnHelperThread(void (*work)(void*), void* context)
{
    return CallOnHelperThreadWithin(work, context, nullptr, INFINITE) == HelperCallOutcome::kDone;
}

HelperCallOutcome CallOnHelperThreadWithin(void (*work)(void*), void* context, void (*release)(void*),
                                           DWORD finishTimeLimitMs)
{
    const ULONGLONG calledAt = ::GetTickCount64();
    const auto notRun = [&] {
        if (release)
            release(context);
        return HelperCallOutcome::kNotRun;
    };
    if (IsInsideModuleEntryPoint())
        return notRun();
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<const wchar_t*>(&HelperThreadMain), &module))
        return notRun();
    // The thread's reference to this module, handed over once the thread runs.
    Cmn::AutoFreeLibrary moduleReference(module);
    std::unique_ptr<HelperCall> starting(new (std::nothrow) HelperCall(work, context, nullptr, module));
    if (!starting || !starting->finished.IsValid())
        return notRun();
    const AutoCloseHandle thread(::CreateThread(nullptr, 0, HelperThreadMain, starting.get(), 0, nullptr));
    if (!thread.IsValid())
        return notRun();
    moduleReference.Detach();
    HelperCall* const call = starting.release();
    // From here the call releases the context, whoever lets go of it last.
    call->release = release;

    const auto timeLeft = [&](DWORD limitMs) -> DWORD {
        if (limitMs == INFINITE)
            return INFINITE;
        const ULONGLONG passed = ::GetTickCount64() - calledAt;
        return passed >= limitMs ? 0 : static_cast<DWORD>(limitMs - passed);
    };
    HelperCallOutcome outcome = HelperCallOutcome::kDone;
    const DWORD startWaitMs = finishTimeLimitMs < kStartTimeLimitMs ? finishTimeLimitMs : kStartTimeLimitMs;
    if (::WaitForSingleObject(call->finished.Get(), startWaitMs) != WAIT_OBJECT_0) {
        if (::InterlockedCompareExchange(&call->state, kAbandoned, kWaiting) == kWaiting)
            outcome = HelperCallOutcome::kNotRun;  // the thread, when it starts, finds the call abandoned
        else if (::WaitForSingleObject(call->finished.Get(), timeLeft(finishTimeLimitMs)) != WAIT_OBJECT_0)
            outcome = HelperCallOutcome::kStillRunning;
    }
    LetGo(call);
    return outcome;
}

}  // namespace Util
