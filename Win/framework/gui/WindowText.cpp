#include "WindowText.h"

#include "base/Checks.h"
#include "base/Exceptions.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace GUI {

namespace {

constexpr int kClassNameBufferChars = 260;

// Upper-case hexadecimal padded to the pointer's width, as pointers are printed.
std::string HandleText(HWND window)
{
    char text[2 * sizeof(void*) + 1];
    std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

}  // namespace

std::wstring GetWindowClassName(HWND window)
{
    wchar_t name[kClassNameBufferChars] = {};
    if (::GetClassNameW(window, name, kClassNameBufferChars) == 0) {
        const DWORD error = ::GetLastError();
        throw Util::Win32Exception(L"Failed to get class name", error);
    }
    return name;
}

std::wstring GetWindowTextString(HWND window)
{
    if (!window || !::IsWindow(window))
        throw std::runtime_error("GetWindowText(0x" + HandleText(window) + ") failed due to invalid window handle");
    const int length = ::GetWindowTextLengthW(window);
    if (length == 0)
        return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int read = ::GetWindowTextW(window, buffer.data(), length + 1);
    if (read == 0) {
        const DWORD error = ::GetLastError();
        throw Util::Win32Exception(L"GetWindowText failed", error);
    }
    return std::wstring(buffer.data(), static_cast<size_t>(read));
}

void SetWindowTextString(HWND window, const std::wstring& text)
{
    Util::ThrowLastErrorIfFalse(::SetWindowTextW(window, text.c_str()), L"SetWindowText failed");
}

}  // namespace GUI
