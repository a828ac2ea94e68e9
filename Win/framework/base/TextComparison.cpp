#include "TextComparison.h"

#include <windows.h>

#include <climits>

namespace Util {

bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* other)
{
    // The system counts in int; a longer text cannot equal a literal.
    if (text.size() > INT_MAX)
        return false;
    return ::CompareStringOrdinal(text.c_str(), static_cast<int>(text.size()), other, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace Util
