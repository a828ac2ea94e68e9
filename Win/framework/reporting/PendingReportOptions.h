// Where reports whose upload failed wait to be sent later, and the user's options that
// bound them or turn sending later off. The options live in the option store:
//   "SendReportsLater"            bool, default true; off: nothing is kept, and what was
//                                 kept is deleted the next time the store is looked at
//   "SendError"                   the error dialog's consent (bool, default true); off
//                                 counts as sending later off
//   "PendingReportsMaxCount"      DWORD, default 5
//   "PendingReportsMaxMegabytes"  DWORD, default 200 (of 1,048,576 bytes)
//   "PendingReportsMaxAgeDays"    DWORD, default 30
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace VtUI {

struct PendingReportLimits {
    DWORD maxReports;
    ULONGLONG maxBytes;
    DWORD maxAgeDays;
};

// SendReportsLater and SendError both on.
bool IsSendingLaterOn();
PendingReportLimits ReadPendingReportLimits();

// What the system says about where this process may keep files: the user's local
// application data folder (empty: none) and, in an AppContainer, the container's own
// folder (empty outside one).
struct ReportFolderQuery {
    std::function<std::wstring()> localAppData;
    std::function<std::wstring()> appContainerFolder;
};

// The environment's LOCALAPPDATA (the shell's folder without it), and the folder of the
// process's AppContainer (platform/AppContainerFolder.h).
ReportFolderQuery SystemReportFolderQuery();

// Where this process keeps reports: "<maker>\<product>\Pending Reports" (the maker and the
// product as the product's identity names them) below its AppContainer's folder when it
// runs in one (Internet Explorer's Enhanced Protected Mode tabs: it may write nothing of
// the user's), otherwise below the user's local application data folder; empty without
// either. Throws what the query throws.
std::wstring PendingReportsFolder(const ReportFolderQuery& query);

// The stores the registration helper sends from, which runs outside any container: the
// user's own, then the one Internet Explorer's tabs keep in their container. Empty when
// the user has no local application data folder. Asks the query for that folder alone.
std::vector<std::wstring> PendingReportsFoldersToSend(const ReportFolderQuery& query);

// The two above with the system's answers, or the folder a test set. The environment
// gives the folder without a call to the shell, which a logon with nothing pending would
// otherwise load for this alone.
std::wstring PendingReportsFolder();
std::vector<std::wstring> PendingReportsFoldersToSend();

// Keeps this process's reports in `folder` instead (empty: the user's folder again). For
// tests only; call it while no report is kept or sent.
void SetPendingReportsFolderForTesting(const std::wstring& folder);

}  // namespace VtUI
