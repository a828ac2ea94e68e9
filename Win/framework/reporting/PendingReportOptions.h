// Where reports whose upload failed wait to be sent later, and the user's options that
// bound them or turn sending later off. The options live in the option store:
//   "SendReportsLater"            bool, default true; off: nothing is kept, and what was
//                                 kept is deleted the next time the store is looked at
//   "PendingReportsMaxCount"      DWORD, default 5
//   "PendingReportsMaxMegabytes"  DWORD, default 200 (of 1,048,576 bytes)
//   "PendingReportsMaxAgeDays"    DWORD, default 30
#pragma once

#include <windows.h>

#include <string>

namespace VtUI {

struct PendingReportLimits {
    DWORD maxReports;
    ULONGLONG maxBytes;
    DWORD maxAgeDays;
};

bool IsSendingLaterOn();
PendingReportLimits ReadPendingReportLimits();

// %LOCALAPPDATA%\<maker>\<product>\Pending Reports (the maker and the product as the
// product's identity names them), or the folder a test set; empty when the user has no
// local application data folder. The environment gives the folder without a call to the
// shell, which a logon with nothing pending would otherwise load for this alone.
std::wstring PendingReportsFolder();

// Keeps this process's reports in `folder` instead (empty: the user's folder again). For
// tests only; call it while no report is kept or sent.
void SetPendingReportsFolderForTesting(const std::wstring& folder);

}  // namespace VtUI
