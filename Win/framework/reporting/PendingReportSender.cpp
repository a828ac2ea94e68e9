#include "PendingReportSender.h"

#include "ReportRequest.h"

#include "errors/HelperThreadCall.h"

#include <exception>
#include <optional>
#include <vector>

namespace VtUI {

namespace {

enum class SendOutcome { kTaken, kRefused, kFailed, kUnsendable };

SendOutcome Send(const PendingReportFolder& report)
{
    if (report.HoldsLink())
        return SendOutcome::kUnsendable;
    std::optional<ReportRequest> request;
    try {
        request.emplace(report.Fields(), report.DumpPath(), report.DumpName());
    } catch (const std::exception&) {
        return SendOutcome::kUnsendable;
    }
    try {
        // Nobody watches: no progress, and the server's prompt is not read.
        const DWORD status = request->Send([](int) {});
        if (IsSuccessStatus(status))
            return SendOutcome::kTaken;
        return status >= 400 && status < 500 ? SendOutcome::kRefused : SendOutcome::kFailed;
    } catch (const std::exception&) {
        return SendOutcome::kFailed;
    }
}

// False when sending should stop for this logon.
bool SendOne(const std::wstring& path)
{
    std::optional<PendingReportFolder> report = PendingReportFolder::Own(path);
    if (!report)
        return true;  // another helper sends it
    // Sent and removed by another helper just before this one took it over.
    if (!report->HasFields()) {
        report->Remove();
        return true;
    }
    const SendOutcome outcome = Send(*report);
    if (outcome != SendOutcome::kFailed) {
        report->Remove();
        return true;
    }
    const DWORD failures = report->FailedAttempts() + 1;
    if (failures >= kMostFailedSends)
        report->Remove();
    else
        report->SetFailedAttempts(failures);
    return false;
}

void SendOnWorker(void* context)
{
    for (const PendingReportStore& store : *static_cast<const std::vector<PendingReportStore>*>(context)) {
        try {
            SendPendingReportsNow(store);
        } catch (const std::exception&) {
            // What is left is tried again at the next logon.
        }
    }
}

}  // namespace

void SendPendingReports()
{
    try {
        // One look per store is what a logon with nothing pending costs.
        std::vector<PendingReportStore> stores;
        for (std::wstring& folder : PendingReportsFoldersToSend()) {
            if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
                stores.emplace_back(std::move(folder));
        }
        if (!stores.empty())
            Util::CallOnHelperThread(SendOnWorker, &stores);
    } catch (const std::exception&) {
        // No folder name to be had: nothing can have been kept either.
    }
}

void SendPendingReportsNow(const PendingReportStore& store)
{
    if (!IsSendingLaterOn()) {
        store.RemoveAll();
        return;
    }
    store.RemoveUnfinished();
    store.Trim(ReadPendingReportLimits(), CurrentFileTime());
    for (const std::wstring& path : store.ReportFolders()) {
        if (!SendOne(path))
            break;
    }
    store.RemoveFolderIfEmpty();
}

}  // namespace VtUI
