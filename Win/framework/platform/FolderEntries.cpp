#include "FolderEntries.h"

#include "base/AutoFindClose.h"

namespace Util {

std::vector<WIN32_FIND_DATAW> FolderEntries(const std::wstring& folder)
{
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW found = {};
    const AutoFindClose search(
        ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search.IsValid())
        return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(found);
    } while (::FindNextFileW(search.Get(), &found));
    return entries;
}

}  // namespace Util
