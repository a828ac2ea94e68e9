// A window's class name and text as std::wstring, with the framework's failure texts
// instead of a silent empty result.
#pragma once

#include <windows.h>

#include <string>

namespace GUI {

// Throws Win32Exception "Failed to get class name" with the last error.
std::wstring GetWindowClassName(HWND window);

// Empty for a window without text, read without asking for the text itself. Throws
// std::runtime_error "GetWindowText(0x<handle>) failed due to invalid window handle" for
// a null handle or one that is no window (the handle in upper-case hexadecimal at
// pointer width), and Win32Exception "GetWindowText failed" with the last error when a
// window with a non-zero text length gives no text.
std::wstring GetWindowTextString(HWND window);

// Throws Win32Exception "SetWindowText failed" with the last error.
void SetWindowTextString(HWND window, const std::wstring& text);

}  // namespace GUI
