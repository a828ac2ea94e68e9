// A lock for short stretches of shared state, on a slim reader/writer lock. It needs no
// handle and no set-up, so a static one costs a module nothing to create or to give back:
// a DLL loaded and freed once per browser frame leaves nothing behind. Not recursive: a
// thread that acquires it twice waits for ever. CriticalSectionLock holds the critical
// sections that must stay what they are.
#pragma once

#include <windows.h>

namespace Util {

class Lock {
public:
    constexpr Lock() = default;

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void Acquire() { ::AcquireSRWLockExclusive(&m_lock); }
    void Release() { ::ReleaseSRWLockExclusive(&m_lock); }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

// Holds a lock for its own lifetime.
class AutoLock {
public:
    explicit AutoLock(Lock& lock) : m_lock(lock) { m_lock.Acquire(); }
    ~AutoLock() { m_lock.Release(); }

    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    Lock& m_lock;
};

// Holds a critical section for its own lifetime. Where Lock would not do: the COM module's
// factory lock is a critical section by its contract, and the dump writer's must be
// recursive, so that a fault on the thread that holds it, dumped in turn, does not wait for
// itself.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& section) : m_section(section)
    {
        ::EnterCriticalSection(&m_section);
    }
    ~CriticalSectionLock() { ::LeaveCriticalSection(&m_section); }

    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

}  // namespace Util
