// Owner of one value that must be released with a specific function (a module handle,
// LocalAlloc memory, a COM-allocated string). One alias per release function, never one
// holder with a run-time switch.
#pragma once

#include "LastErrorPreserver.h"

#include <windows.h>

namespace Cmn {

// Release: reports whether the value was released. The value is only forgotten when the
// release succeeded. Releasing never changes the thread's last-error code, so a holder
// going out of scope while a failure is reported leaves that failure's code intact.
template <typename T, bool (*Release)(T), T InvalidValue>
class AutoClose {
public:
    AutoClose() = default;
    explicit AutoClose(T value) : m_value(value) {}
    ~AutoClose() { ReleaseHeld(); }

    AutoClose(const AutoClose&) = delete;
    AutoClose& operator=(const AutoClose&) = delete;

    T Get() const { return m_value; }
    bool IsValid() const { return m_value != InvalidValue; }

    // Holds `value` instead; the previously held value is released, its result ignored.
    // Resetting to the value already held changes nothing.
    void Reset(T value = InvalidValue)
    {
        if (value == m_value)
            return;
        ReleaseHeld();
        m_value = value;
    }

    // Gives up ownership without releasing.
    T Detach()
    {
        T value = m_value;
        m_value = InvalidValue;
        return value;
    }

private:
    void ReleaseHeld()
    {
        if (m_value == InvalidValue)
            return;
        Util::LastErrorPreserver keepLastError;
        if (Release(m_value))
            m_value = InvalidValue;
    }

    T m_value = InvalidValue;
};

}  // namespace Cmn

namespace Util {

// LocalFree returns null on success.
inline bool BoolFromLocalFree(HLOCAL memory) { return ::LocalFree(memory) == nullptr; }
inline bool BoolFromCloseHandle(HANDLE handle) { return ::CloseHandle(handle) != FALSE; }

using AutoLocalMemory = Cmn::AutoClose<HLOCAL, BoolFromLocalFree, nullptr>;
// Holds a kernel handle; INVALID_HANDLE_VALUE is no constant, so failed opens leave it empty.
using AutoCloseHandle = Cmn::AutoClose<HANDLE, BoolFromCloseHandle, nullptr>;

}  // namespace Util
