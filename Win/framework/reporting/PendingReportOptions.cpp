#include "PendingReportOptions.h"

#include "identity/ProductIdentity.h"
#include "options/AppOptions.h"
#include "platform/ShellStrings.h"

#include <shlobj.h>

#include <vector>

namespace VtUI {

namespace {

constexpr ULONGLONG kBytesPerMegabyte = 1024 * 1024;

std::wstring& FolderSetForTesting()
{
    static std::wstring folder;
    return folder;
}

std::wstring LocalAppDataFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return Util::GetKnownFolder(FOLDERID_LocalAppData);
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length);
    }
}

}  // namespace

bool IsSendingLaterOn()
{
    return Cmn::AppOptions::GetBool("SendReportsLater", true);
}

PendingReportLimits ReadPendingReportLimits()
{
    return {Cmn::AppOptions::GetDWORD("PendingReportsMaxCount", 5),
            Cmn::AppOptions::GetDWORD("PendingReportsMaxMegabytes", 200) * kBytesPerMegabyte,
            Cmn::AppOptions::GetDWORD("PendingReportsMaxAgeDays", 30)};
}

std::wstring PendingReportsFolder()
{
    if (!FolderSetForTesting().empty())
        return FolderSetForTesting();
    const std::wstring localAppData = LocalAppDataFolder();
    if (localAppData.empty())
        return std::wstring();
    return localAppData + L"\\" + GetMakerName() + L"\\" + GetProductWord() + L"\\Pending Reports";
}

void SetPendingReportsFolderForTesting(const std::wstring& folder)
{
    FolderSetForTesting() = folder;
}

}  // namespace VtUI
