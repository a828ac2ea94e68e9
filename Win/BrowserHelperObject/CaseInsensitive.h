// Letter-case-blind comparisons of file names and paths: each pair of characters is
// compared after upper-casing both with the global locale's character classification.
#pragma once

#include <string>

namespace Util {

// The same length and the same characters apart from letter case.
bool EqualsIgnoringCase(const std::wstring& text, const std::wstring& other);

// `text` begins with `prefix` (a plain prefix test on the text, letter case ignored).
bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix);

}  // namespace Util
