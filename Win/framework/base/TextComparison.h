// Case-insensitive comparison of names (file names, registry names) by the system's
// ordinal rule: each UTF-16 unit upper-cased on its own, no locale. Unlike a comparison
// through std::locale, it builds nothing the first time it runs, which matters on a
// module's load path.
#pragma once

#include <string>

namespace Util {

bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* other);

}  // namespace Util
