#include "CheckedToDWORD.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace Util {

DWORD CheckedToDWORD(std::size_t value)
{
    const auto wide = static_cast<unsigned long long>(value);
    if (wide > 0xFFFFFFFFull) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%llx", wide);
        throw std::runtime_error(std::string("The value 0x") + digits + " exceeds max unsigned value");
    }
    return static_cast<DWORD>(value);
}

}  // namespace Util
