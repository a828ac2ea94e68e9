// The one way the framework reads a string value: into a fixed buffer of 10,000 UTF-16
// units, accepting only REG_SZ or REG_EXPAND_SZ (unexpanded) data with an even byte count
// whose last unit is NUL. No data at all is the empty string.
#pragma once

#include "comlib/CRegKey.h"

#include <optional>
#include <string>

namespace Util {

// The status of the query. On ERROR_SUCCESS `text` holds the text up to its first NUL,
// or nothing when the value is not a usable string. A longer value fails with 234.
LSTATUS QueryRegistryString(const CRegKey& key, const wchar_t* name, std::optional<std::wstring>& text);

}  // namespace Util
