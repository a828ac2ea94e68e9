#include "ScratchLocalAppData.h"

#include <windows.h>

#include <vector>

namespace TestSupport {

ScratchLocalAppData::ScratchLocalAppData()
{
    constexpr DWORD kLongestValue = 32767;
    std::vector<wchar_t> value(kLongestValue + 1);
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), kLongestValue + 1);
    if (length > 0 && length <= kLongestValue)
        m_previous = std::wstring(value.data(), length);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", m_folder.Path().c_str());
}

ScratchLocalAppData::~ScratchLocalAppData()
{
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", m_previous ? m_previous->c_str() : nullptr);
}

std::wstring ScratchLocalAppData::PendingReportsFolder() const
{
    return m_folder.Path() + L"\\Corvane Limited\\Vantrel\\Pending Reports";
}

}  // namespace TestSupport
