// The standard error text of the framework: a message followed by its error code and
// the system's text for that code.
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// The system's US-English text for a Win32 error or HRESULT, with its trailing line
// break; empty when the system has none.
std::wstring GetSystemMessageText(DWORD code);

// "<message>\r\nError = <code>[ : <system text>]". The code is decimal below 0x10000 and
// "0x" plus lower-case hex from there on; a message ending in a space (or an empty one)
// gets no line break; code 0 returns the message unchanged.
std::wstring FormatErrorText(const std::wstring& message, DWORD code);

}  // namespace Util
