// Thread-safe initialisation of function-local statics, with nothing to give back.
//
// The compiler guards every function-local static with __cxa_guard_acquire and
// __cxa_guard_release. libstdc++'s versions for the win32 thread model wait on a
// recursive mutex of the module's, made on first use with a semaphore that is never
// closed: a DLL that a browser loads and frees for every frame would leave a handle behind
// each time. These definitions take the place of the runtime's, as EmulatedTls.cpp's do,
// and wait on a slim lock and a condition variable, which need no handle.
//
// The guard is the ABI's 64-bit word. Its first byte is set once the object is made (the
// compiler's inline check reads only that byte); the second while a thread makes it,
// whose id the upper half keeps, so that a recursive initialisation is reported as
// libstdc++ reports it instead of waiting for ever.
#include <windows.h>
#include <cxxabi.h>

#include <cstring>

namespace {

SRWLOCK s_guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE s_guardChanged = CONDITION_VARIABLE_INIT;

unsigned char* GuardBytes(__cxxabiv1::__guard* guard)
{
    return reinterpret_cast<unsigned char*>(guard);
}

bool IsDone(__cxxabiv1::__guard* guard)
{
    return __atomic_load_n(GuardBytes(guard), __ATOMIC_ACQUIRE) != 0;
}

DWORD Initialiser(__cxxabiv1::__guard* guard)
{
    DWORD thread = 0;
    std::memcpy(&thread, GuardBytes(guard) + 4, sizeof thread);
    return thread;
}

void SetInitialiser(__cxxabiv1::__guard* guard, DWORD thread)
{
    std::memcpy(GuardBytes(guard) + 4, &thread, sizeof thread);
}

// Ends the initialisation under way; `done` tells whether the object now exists.
void EndInitialisation(__cxxabiv1::__guard* guard, bool done)
{
    ::AcquireSRWLockExclusive(&s_guardLock);
    if (done)
        __atomic_store_n(GuardBytes(guard), static_cast<unsigned char>(1), __ATOMIC_RELEASE);
    GuardBytes(guard)[1] = 0;
    SetInitialiser(guard, 0);
    ::ReleaseSRWLockExclusive(&s_guardLock);
    ::WakeAllConditionVariable(&s_guardChanged);
}

}  // namespace

namespace __cxxabiv1 {

// 1: the caller makes the object and then calls __cxa_guard_release, or
// __cxa_guard_abort when the constructor throws; 0: the object exists.
extern "C" int __cxa_guard_acquire(__guard* guard)
{
    if (IsDone(guard))
        return 0;
    const DWORD self = ::GetCurrentThreadId();
    ::AcquireSRWLockExclusive(&s_guardLock);
    for (;;) {
        if (GuardBytes(guard)[0]) {
            ::ReleaseSRWLockExclusive(&s_guardLock);
            return 0;
        }
        if (!GuardBytes(guard)[1]) {
            GuardBytes(guard)[1] = 1;
            SetInitialiser(guard, self);
            ::ReleaseSRWLockExclusive(&s_guardLock);
            return 1;
        }
        if (Initialiser(guard) == self) {
            ::ReleaseSRWLockExclusive(&s_guardLock);
            throw __gnu_cxx::recursive_init_error();
        }
        ::SleepConditionVariableSRW(&s_guardChanged, &s_guardLock, INFINITE, 0);
    }
}

extern "C" void __cxa_guard_release(__guard* guard) noexcept
{
    EndInitialisation(guard, true);
}

extern "C" void __cxa_guard_abort(__guard* guard) noexcept
{
    EndInitialisation(guard, false);
}

}  // namespace __cxxabiv1
