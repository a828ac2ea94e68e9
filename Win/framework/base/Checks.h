// Turns a failed Windows call into the framework's exception. There is one check per way
// Windows reports a failure, named after it: a BOOL with the reason in the last error, a
// null handle or pointer with the reason in the last error, a registry status that is
// itself the error, and an HRESULT. LSTATUS and HRESULT are the same type, so the names,
// not overloads, keep them apart; any other argument type is refused at compile time
// rather than converted (a HANDLE tested as a BOOL, a bool, a DWORD length).
//
// Two more forms serve the failures that come as another value: a condition the caller
// tests (with the reason in the last error, or with an error the code names itself), and
// INVALID_HANDLE_VALUE.
//
// Every check takes its message either as text (std::wstring, std::string in the system
// ANSI code page, or a literal of either) or as a function without arguments that returns
// such text. The function is called only when the check fails, after the error has been
// read: a message joined from parts costs nothing on success and may call anything.
#pragma once

#include "Exceptions.h"

#include <windows.h>

#include <string>
#include <type_traits>
#include <utility>

namespace Util {

namespace CheckDetail {

template <typename Message>
decltype(auto) MessageText(Message&& message)
{
    if constexpr (std::is_invocable_v<Message>)
        return std::forward<Message>(message)();
    else
        return std::forward<Message>(message);
}

template <typename Message>
[[noreturn]] void ThrowWin32(Message&& message, DWORD error)
{
    throw Win32Exception(MessageText(std::forward<Message>(message)), error);
}

}  // namespace CheckDetail

// Throws Win32Exception(message, GetLastError()) when `result` is FALSE; returns
// otherwise, also for non-zero values other than TRUE. Text handed over as text is built
// before the call's result is known, so build it only from code that keeps the last error
// (string joins, the text conversions), or hand over a function.
template <typename Message>
void ThrowLastErrorIfFalse(BOOL result, Message&& message)
{
    if (!result) {
        const DWORD error = ::GetLastError();
        CheckDetail::ThrowWin32(std::forward<Message>(message), error);
    }
}
template <typename NotBool, typename Message>
void ThrowLastErrorIfFalse(NotBool result, Message&& message) = delete;

// Returns `value` when it is not null; throws Win32Exception(message, GetLastError())
// when it is. For the calls that return a handle or a pointer and report a failure as
// null with the reason in the last error (InternetOpenW, LoadResource, LocalAlloc,
// CreateEventW). Not for CreateFileW and its kin, which fail with INVALID_HANDLE_VALUE.
template <typename Pointer, typename Message, std::enable_if_t<std::is_pointer_v<Pointer>, int> = 0>
Pointer ThrowLastErrorIfNull(Pointer value, Message&& message)
{
    if (value == nullptr) {
        const DWORD error = ::GetLastError();
        CheckDetail::ThrowWin32(std::forward<Message>(message), error);
    }
    return value;
}

// Returns `handle` unless it is INVALID_HANDLE_VALUE; throws Win32Exception(message,
// GetLastError()) when it is. For CreateFileW and its kin, which report a failure so.
template <typename Message>
HANDLE ThrowLastErrorIfInvalid(HANDLE handle, Message&& message)
{
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        CheckDetail::ThrowWin32(std::forward<Message>(message), error);
    }
    return handle;
}
template <typename NotHandle, typename Message>
HANDLE ThrowLastErrorIfInvalid(NotHandle handle, Message&& message) = delete;

// Throws Win32Exception(message, GetLastError()) when `failed` is true. For the calls
// that report a failure in a value of their own (a length or a size of 0) with the reason
// in the last error; the condition is the caller's test of that value.
template <typename Message>
void ThrowLastErrorIf(bool failed, Message&& message)
{
    if (failed) {
        const DWORD error = ::GetLastError();
        CheckDetail::ThrowWin32(std::forward<Message>(message), error);
    }
}
template <typename NotBool, typename Message>
void ThrowLastErrorIf(NotBool failed, Message&& message) = delete;

// Throws Win32Exception(message, error) when `failed` is true, without reading the last
// error. For a failure the code finds itself, which no call reported (a short write, a
// damaged record, a file that ended early): `error` says which.
template <typename Message>
void ThrowErrorIf(bool failed, DWORD error, Message&& message)
{
    if (failed)
        CheckDetail::ThrowWin32(std::forward<Message>(message), error);
}
template <typename NotBool, typename Message>
void ThrowErrorIf(NotBool failed, DWORD error, Message&& message) = delete;

// Throws Win32Exception(message, status) when `status` is not ERROR_SUCCESS; returns
// otherwise. For the registry's results, which do not set the last error: it is not read.
template <typename Message>
void ThrowStatusIfError(LSTATUS status, Message&& message)
{
    if (status != ERROR_SUCCESS)
        CheckDetail::ThrowWin32(std::forward<Message>(message), static_cast<DWORD>(status));
}
template <typename NotStatus, typename Message>
void ThrowStatusIfError(NotStatus status, Message&& message) = delete;

// Throws HRESULTException(message, result) when FAILED(result); returns otherwise, also
// for success codes other than S_OK (S_FALSE). The message is wide text or a function
// returning it.
template <typename Message>
void ThrowHResultIfFailed(HRESULT result, Message&& message)
{
    if (FAILED(result))
        throw HRESULTException(CheckDetail::MessageText(std::forward<Message>(message)), result);
}
template <typename NotHResult, typename Message>
void ThrowHResultIfFailed(NotHResult result, Message&& message) = delete;

}  // namespace Util
