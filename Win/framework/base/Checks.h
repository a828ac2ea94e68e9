// Turns a failed Windows call into the framework's exception. There is one check per way
// Windows reports a failure, named after it: a BOOL with the reason in the last error, a
// registry status that is itself the error, and an HRESULT. LSTATUS and HRESULT are the
// same type, so the names, not overloads, keep them apart; any other argument type is
// refused at compile time rather than converted (a HANDLE, a pointer, a bool, a DWORD).
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// Throws Win32Exception(message, GetLastError()) when `result` is FALSE; returns
// otherwise. The message is built before the check reads the last error, so build it
// only from code that keeps the last error (string joins, the text conversions).
void ThrowLastErrorIfFalse(BOOL result, const std::wstring& message);
// As above; the narrow message is in the system ANSI code page.
void ThrowLastErrorIfFalse(BOOL result, const std::string& message);
template <typename NotBool>
void ThrowLastErrorIfFalse(NotBool result, const std::wstring& message) = delete;
template <typename NotBool>
void ThrowLastErrorIfFalse(NotBool result, const std::string& message) = delete;

// Throws Win32Exception(message, status) when `status` is not ERROR_SUCCESS; returns
// otherwise. For the registry's results, which do not set the last error: it is not read.
void ThrowStatusIfError(LSTATUS status, const std::wstring& message);
template <typename NotStatus>
void ThrowStatusIfError(NotStatus status, const std::wstring& message) = delete;

// Throws HRESULTException(message, result) when FAILED(result); returns otherwise, also
// for success codes other than S_OK (S_FALSE).
void ThrowHResultIfFailed(HRESULT result, const std::wstring& message);
template <typename NotHResult>
void ThrowHResultIfFailed(NotHResult result, const std::wstring& message) = delete;

}  // namespace Util
