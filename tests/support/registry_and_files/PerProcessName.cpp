#include "PerProcessName.h"

#include <windows.h>

#include <cwctype>

namespace TestSupport {

std::wstring PerProcessName(const std::wstring& base)
{
    return base + L"-" + std::to_wstring(::GetCurrentProcessId());
}

bool IsLeftOver(const std::wstring& name)
{
    const std::size_t dash = name.find_last_of(L'-');
    if (dash == std::wstring::npos || dash + 1 == name.size() || name.size() - dash > 11)
        return false;
    for (std::size_t i = dash + 1; i < name.size(); ++i)
        if (!std::iswdigit(name[i]))
            return false;
    const DWORD processId = static_cast<DWORD>(std::stoul(name.substr(dash + 1)));
    if (processId == ::GetCurrentProcessId())
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

}  // namespace TestSupport
