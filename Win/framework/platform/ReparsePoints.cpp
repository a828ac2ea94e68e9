#include "ReparsePoints.h"

#include <windows.h>

namespace Util {

bool IsReparsePoint(const std::wstring& path)
{
    // The attributes of the link itself: the call does not follow it.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace Util
