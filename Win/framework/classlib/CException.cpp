/*
 * Copies an exception's message into the caller's buffer; each class supplies its text through
 * GetMessageText.
 */
#include "CException.h"

#include <cwchar>

BOOL CException::GetErrorMessage(LPWSTR buffer, UINT maxChars, PUINT helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxChars == 0)
        return FALSE;
    const wchar_t* text = GetMessageText();
    const std::size_t length = std::wcslen(text);
    // One unit is kept for the NUL: maxChars 5 cuts "Out of memory." after four units. Zero was
    // refused above, so the subtraction cannot wrap.
    const std::size_t copied = length < maxChars - 1 ? length : maxChars - 1;
    std::wmemcpy(buffer, text, copied);
    buffer[copied] = L'\0';
    return length != 0 ? TRUE : FALSE;
}

const wchar_t* CResourceException::GetMessageText() const
{
    return L"A required resource was unavailable.";
}

const wchar_t* CMemoryException::GetMessageText() const
{
    return L"Out of memory.";
}
