/*
 * Appends a nonzero error code and any system text for it to a message.
 */
#include "ErrorText.h"

#include "platform/TextConversion.h"

#include <cwchar>

namespace Util {

std::wstring FormatErrorText(const std::wstring& message, DWORD code)
{
    if (code == 0)
        return message;

    std::wstring text = message;
    // A message ending in a space keeps the code on its line.
    if (!text.empty() && text.back() != L' ')
        text += L"\r\n";
    text += L"Error = ";

    wchar_t digits[16];
    // 65535 prints as decimal, 0x10000 as hex.
    std::swprintf(digits, sizeof digits / sizeof digits[0], code >= 0x10000 ? L"0x%lx" : L"%lu",
                  static_cast<unsigned long>(code));
    text += digits;

    const std::wstring systemText = GetSystemMessageText(code);
    if (!systemText.empty())
        text += L" : " + systemText;
    return text;
}

}  // namespace Util
