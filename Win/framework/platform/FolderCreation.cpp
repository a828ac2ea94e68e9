#include "FolderCreation.h"

#include "base/Checks.h"

#include <windows.h>

namespace Util {

void CreateFolderIfMissing(const std::wstring& path)
{
    if (::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return;
    const std::size_t parentEnd = path.rfind(L'\\');
    const auto message = [&] { return L"Failed to create folder " + path; };
    ThrowLastErrorIf(::GetLastError() != ERROR_PATH_NOT_FOUND || parentEnd == std::wstring::npos || parentEnd < 3,
                     message);
    CreateFolderIfMissing(path.substr(0, parentEnd));
    ThrowLastErrorIf(!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS, message);
}

}  // namespace Util
