// Case-insensitive comparison of names (file names, registry names) by the system's
// ordinal rule: each UTF-16 unit upper-cased on its own, no locale. Unlike a comparison
// through std::locale, it builds nothing the first time it runs, which matters on a
// module's load path.
#pragma once

#include <string>

namespace Util {

bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* other);

// Two characters equal once each is upper-cased as the classic locale's character
// classification does it (narrow: 'a' to 'z' only; wide: the C library's towupper): the
// comparison Boost's case-blind predicates make with the global std::locale, for
// boost::algorithm::starts_with and its kin. A std::locale builds every facet of the standard library at its first
// use, and linking one brings in all their code, some 400 KB.
struct IsEqualUpperCased {
    bool operator()(char a, char b) const;
    bool operator()(wchar_t a, wchar_t b) const;
};

}  // namespace Util
