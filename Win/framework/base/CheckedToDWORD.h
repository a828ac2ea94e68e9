// Narrowing of sizes for Windows calls that take 32-bit lengths, checked rather than cut.
#pragma once

#include <windows.h>

#include <cstddef>

namespace Util {

// Throws std::runtime_error "The value 0x... exceeds max unsigned value" when `value`
// does not fit in a DWORD.
DWORD CheckedToDWORD(std::size_t value);

}  // namespace Util
