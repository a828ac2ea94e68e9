#include "HelperThreadCall.h"

#include "classlib/AppEntryPoints.h"

#include <windows.h>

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
    void (*work)(void*);
    void* context;
    HMODULE module;
    HANDLE finished;  // set when the work is done
    LONG state;
    LONG references;
};

void LetGo(HelperCall* call)
{
    if (::InterlockedDecrement(&call->references) == 0) {
        ::CloseHandle(call->finished);
        delete call;
    }
}

DWORD WINAPI HelperThreadMain(void* parameter)
{
    auto* call = static_cast<HelperCall*>(parameter);
    const HMODULE module = call->module;
    if (::InterlockedCompareExchange(&call->state, kTaken, kWaiting) == kWaiting) {
        call->work(call->context);
        ::SetEvent(call->finished);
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
    auto* call = new (std::nothrow) HelperCall{work, context, module, nullptr, kWaiting, 2};
    if (call)
        call->finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread =
        call && call->finished ? ::CreateThread(nullptr, 0, HelperThreadMain, call, 0, nullptr) : nullptr;
    if (!thread) {
        if (call && call->finished)
            ::CloseHandle(call->finished);
        delete call;
        ::FreeLibrary(module);
        return false;
    }
    ::CloseHandle(thread);

    bool done = true;
    if (::WaitForSingleObject(call->finished, kStartTimeLimitMs) != WAIT_OBJECT_0) {
        if (::InterlockedCompareExchange(&call->state, kAbandoned, kWaiting) == kWaiting)
            done = false;  // the thread, when it starts, finds the call abandoned
        else
            ::WaitForSingleObject(call->finished, INFINITE);
    }
    LetGo(call);
    return done;
}

}  // namespace Util
