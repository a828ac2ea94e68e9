#include "CaseInsensitive.h"

#include <algorithm>
#include <locale>

namespace Util {

namespace {

bool SameIgnoringCase(wchar_t a, wchar_t b)
{
    const std::locale locale;
    return std::toupper(a, locale) == std::toupper(b, locale);
}

}  // namespace

bool EqualsIgnoringCase(const std::wstring& text, const std::wstring& other)
{
    return text.size() == other.size() && std::equal(text.begin(), text.end(), other.begin(), SameIgnoringCase);
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), SameIgnoringCase);
}

}  // namespace Util
