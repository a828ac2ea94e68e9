// The size of a file by its path.
#pragma once

#include <cstdint>
#include <string>

namespace Util {

// The file's size in bytes. Throws Win32Exception "Failed to find size of file '<path>'".
std::uint64_t FileSize(const std::wstring& path);

}  // namespace Util
