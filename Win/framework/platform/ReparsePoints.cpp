#include "ReparsePoints.h"

namespace Util {

bool IsReparsePoint(const std::wstring& path)
{
    // The attributes of the link itself: the call does not follow it.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

AutoCloseFileHandle OpenFileItself(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags)
{
    AutoCloseFileHandle file(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
    BY_HANDLE_FILE_INFORMATION information = {};
    if (file.IsValid() && (!::GetFileInformationByHandle(file.Get(), &information) ||
                           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
        file.Reset();
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
    }
    return file;
}

}  // namespace Util
