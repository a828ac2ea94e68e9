#include "FileSize.h"

#include "base/Checks.h"

#include <windows.h>

namespace Util {

std::uint64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ThrowLastErrorIfFalse(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data),
                          [&] { return L"Failed to find size of file '" + path + L"'"; });
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace Util
