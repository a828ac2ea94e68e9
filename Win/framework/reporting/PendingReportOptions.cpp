#include "PendingReportOptions.h"

#include "identity/ProductIdentity.h"
#include "options/AppOptions.h"
#include "platform/AppContainerFolder.h"
#include "platform/ShellStrings.h"

#include <shlobj.h>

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

// <folder>\<maker>\<product>\Pending Reports.
std::wstring StoreBelow(const std::wstring& folder)
{
    return folder + L"\\" + GetMakerName() + L"\\" + GetProductWord() + L"\\Pending Reports";
}

}  // namespace

bool IsSendingLaterOn()
{
    // Unticking the error dialog's consent takes it back for the reports kept before, too.
    return Cmn::AppOptions::GetBool("SendReportsLater", true) && Cmn::AppOptions::GetBool("SendError", true);
}

PendingReportLimits ReadPendingReportLimits()
{
    return {Cmn::AppOptions::GetDWORD("PendingReportsMaxCount", 5),
            Cmn::AppOptions::GetDWORD("PendingReportsMaxMegabytes", 200) * kBytesPerMegabyte,
            Cmn::AppOptions::GetDWORD("PendingReportsMaxAgeDays", 30)};
}

ReportFolderQuery SystemReportFolderQuery()
{
    return {LocalAppDataFolder, Util::CurrentAppContainerFolder};
}

std::wstring PendingReportsFolder(const ReportFolderQuery& query)
{
    const std::wstring container = query.appContainerFolder();
    if (!container.empty())
        return StoreBelow(container);
    const std::wstring localAppData = query.localAppData();
    return localAppData.empty() ? std::wstring() : StoreBelow(localAppData);
}

std::vector<std::wstring> PendingReportsFoldersToSend(const ReportFolderQuery& query)
{
    const std::wstring localAppData = query.localAppData();
    if (localAppData.empty())
        return {};
    return {StoreBelow(localAppData),
            StoreBelow(Util::NamedAppContainerFolder(localAppData, Util::kIEAppContainerName))};
}

std::wstring PendingReportsFolder()
{
    if (!FolderSetForTesting().empty())
        return FolderSetForTesting();
    return PendingReportsFolder(SystemReportFolderQuery());
}

std::vector<std::wstring> PendingReportsFoldersToSend()
{
    if (!FolderSetForTesting().empty())
        return {FolderSetForTesting()};
    return PendingReportsFoldersToSend(SystemReportFolderQuery());
}

void SetPendingReportsFolderForTesting(const std::wstring& folder)
{
    FolderSetForTesting() = folder;
}

}  // namespace VtUI
