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
    HelperCall(void (*work)(void*), void* context, HMODULE module)
        : work(work), context(context), module(module), finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }

    void (*work)(void*);
    void* context;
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
    if (IsInsideModuleEntryPoint())
        return false;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<const wchar_t*>(&HelperThreadMain), &module))
        return false;
    // The thread's reference to this module, handed over once the thread runs.
    Cmn::AutoFreeLibrary moduleReference(module);
    std::unique_ptr<HelperCall> starting(new (std::nothrow) HelperCall(work, context, module));
    if (!starting || !starting->finished.IsValid())
        return false;
    const AutoCloseHandle thread(::CreateThread(nullptr, 0, HelperThreadMain, starting.get(), 0, nullptr));
    if (!thread.IsValid())
        return false;
    moduleReference.Detach();
    HelperCall* const call = starting.release();

    bool done = true;
    if (::WaitForSingleObject(call->finished.Get(), kStartTimeLimitMs) != WAIT_OBJECT_0) {
        if (::InterlockedCompareExchange(&call->state, kAbandoned, kWaiting) == kWaiting)
            done = false;  // the thread, when it starts, finds the call abandoned
        else
            ::WaitForSingleObject(call->finished.Get(), INFINITE);
    }
    LetGo(call);
    return done;
}

}  // namespace Util
