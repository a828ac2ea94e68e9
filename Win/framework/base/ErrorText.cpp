#include "ErrorText.h"

#include "AutoLocalMemory.h"

#include <cwchar>

namespace Util {

std::wstring GetSystemMessageText(DWORD code)
{
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    const DWORD usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(flags, nullptr, code, usEnglish, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    AutoLocalMemory bufferHolder(buffer);
    if (length == 0)
        return std::wstring();  // no text for this code, or none in US English
    return std::wstring(buffer, length);
}

std::wstring FormatErrorText(const std::wstring& message, DWORD code)
{
    if (code == 0)
        return message;

    std::wstring text = message;
    if (!text.empty() && text.back() != L' ')
        text += L"\r\n";
    text += L"Error = ";

    wchar_t digits[16];
    std::swprintf(digits, sizeof digits / sizeof digits[0], code >= 0x10000 ? L"0x%lx" : L"%lu",
                  static_cast<unsigned long>(code));
    text += digits;

    const std::wstring systemText = GetSystemMessageText(code);
    if (!systemText.empty())
        text += L" : " + systemText;
    return text;
}

}  // namespace Util
