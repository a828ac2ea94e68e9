// Owner of one value that must be released with a specific function (a module handle,
// LocalAlloc memory, a COM-allocated string). One alias per release function, never one
// holder with a run-time switch. Holders move, never copy: a factory returns one by value.
#pragma once

#include "LastErrorPreserver.h"

#include <windows.h>

#include <cstdint>
#include <type_traits>

namespace Cmn {

// Release: reports whether the value was released. The value is only forgotten when the
// release succeeded. Releasing never changes the thread's last-error code, so a holder
// going out of scope while a failure is reported leaves that failure's code intact.
//
// InvalidValue: the value that means "holds nothing", either a T or, for a pointer-like T,
// an integer converted to T here. Handles that fail as INVALID_HANDLE_VALUE need the
// integer form (-1): INVALID_HANDLE_VALUE is a reinterpret_cast, which no constant
// expression may contain, so it cannot be a template argument itself.
template <typename T, bool (*Release)(T), auto InvalidValue>
class AutoClose {
public:
    AutoClose() = default;
    explicit AutoClose(T value) : m_value(value) {}
    ~AutoClose() { ReleaseHeld(); }

    AutoClose(const AutoClose&) = delete;
    AutoClose& operator=(const AutoClose&) = delete;

    // The new holder owns what `other` held; `other` is left empty.
    AutoClose(AutoClose&& other) noexcept : m_value(other.Detach()) {}
    // Releases what this holder held, then owns what `other` held. Moving a holder onto
    // itself changes nothing.
    AutoClose& operator=(AutoClose&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    T Get() const { return m_value; }
    bool IsValid() const { return m_value != Invalid(); }

    // Holds `value` instead; the previously held value is released, its result ignored.
    // Resetting to the value already held changes nothing.
    void Reset(T value = Invalid())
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
        m_value = Invalid();
        return value;
    }

private:
    static T Invalid()
    {
        if constexpr (std::is_pointer_v<T> && std::is_integral_v<decltype(InvalidValue)>)
            return reinterpret_cast<T>(static_cast<std::intptr_t>(InvalidValue));
        else
            return InvalidValue;
    }

    void ReleaseHeld()
    {
        if (!IsValid())
            return;
        Util::LastErrorPreserver keepLastError;
        if (Release(m_value))
            m_value = Invalid();
    }

    T m_value = Invalid();
};

}  // namespace Cmn
