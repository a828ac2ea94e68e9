// The exceptions every framework operation throws. Each carries an HRESULT beside its
// text; what() is the UTF-8 form of the wide message, and every message is written to
// the debugger output when the exception is built, caught or not.
#pragma once

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace Util {

class Exception : public std::runtime_error {
public:
    Exception(const std::wstring& message, HRESULT code);

    HRESULT GetHResult() const noexcept { return m_code; }

private:
    HRESULT m_code;
};

// A Windows call failed and left `error` in GetLastError. The HRESULT is
// 0x80070000 | error, or E_FAIL for error 0.
class Win32Exception : public Exception {
public:
    Win32Exception(const std::wstring& message, DWORD error);
    // The narrow message is in the system ANSI code page.
    Win32Exception(const std::string& message, DWORD error);
};

// A COM, loader or stream call failed with `code`, which the exception carries unchanged.
class HRESULTException : public Exception {
public:
    HRESULTException(const std::wstring& message, HRESULT code);
};

// Input data that cannot be interpreted.
class InvalidDataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The wide form of e.what() (UTF-8); `whenNull` for a null what().
std::wstring WhatText(const std::exception& e, const wchar_t* whenNull = L"");

// The wide form of e.what(); empty for a null what(). A plain std::exception, which
// carries no message of its own, gives "Unknown exception".
std::wstring GetExceptionText(const std::exception& e);

// The one mapping of exceptions to HRESULTs, for the catch-all handler at a COM
// boundary: the HRESULT a framework exception carries, HRESULT_FROM_WIN32
// (ERROR_INVALID_DATA) for InvalidDataException, E_OUTOFMEMORY for an allocation failure,
// E_FAIL for anything else. Call it only while an exception is being handled.
HRESULT HResultOfCurrentException();

}  // namespace Util
