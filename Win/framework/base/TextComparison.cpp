#include "TextComparison.h"

#include <windows.h>

#include <climits>
#include <cwctype>

namespace Util {

bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* other)
{
    // The system counts in int; a longer text cannot equal a literal.
    if (text.size() > INT_MAX)
        return false;
    return ::CompareStringOrdinal(text.c_str(), static_cast<int>(text.size()), other, -1, TRUE) == CSTR_EQUAL;
}

namespace {

// The classic locale's narrow table has upper-case forms for 'a' to 'z' only, whatever
// locale the C library is set to (std::toupper would follow that).
char AsciiUpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool IsEqualUpperCased::operator()(char a, char b) const
{
    return AsciiUpperCase(a) == AsciiUpperCase(b);
}

bool IsEqualUpperCased::operator()(wchar_t a, wchar_t b) const
{
    return std::towupper(a) == std::towupper(b);
}

}  // namespace Util
