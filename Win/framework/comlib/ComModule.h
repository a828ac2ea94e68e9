// The COM state of one binary: the process-wide lock count that keeps an in-process
// server loaded while its objects, extra factory references or LockServer calls live.
#pragma once

#include <windows.h>

namespace ComLib {

class ComModule {
public:
    ComModule() = default;
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    // Atomic; each returns the new count.
    LONG Lock() { return ::InterlockedIncrement(&m_lockCount); }
    LONG Unlock() { return ::InterlockedDecrement(&m_lockCount); }
    LONG GetLockCount() const { return m_lockCount; }

private:
    volatile LONG m_lockCount = 0;
};

// The one module object of this binary.
ComModule& GetModule();

}  // namespace ComLib
