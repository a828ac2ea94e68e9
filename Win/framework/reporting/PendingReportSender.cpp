#include "PendingReportSender.h"

#include "ReportId.h"
#include "ReportRequest.h"

#include "errors/HelperThreadCall.h"
#include "options/AppOptionReadScope.h"
#include "platform/FileTimes.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace VtUI {

namespace {

enum class SendOutcome { kTaken, kRefused, kFailed, kUnsendable };

// A report kept before reports had ids, or whose id is damaged, gets one now, kept before
// its first try so that every later try sends the same. When it cannot be kept, the report
// goes without one, as reports did before ids.
std::string IdOf(PendingReportFolder& report)
{
    std::string id = report.ReportId();
    if (!id.empty())
        return id;
    id = NewReportId();
    if (id.empty())
        return id;
    try {
        report.WriteReportId(id);
    } catch (const std::exception&) {
        return std::string();
    }
    return id;
}

SendOutcome Send(PendingReportFolder& report, ULONGLONG deadline)
{
    std::optional<ReportRequest> request;
    try {
        request.emplace(report.Fields(), report.DumpPath(), report.DumpName(), IdOf(report));
    } catch (const std::exception&) {
        return SendOutcome::kUnsendable;
    }
    try {
        // Nobody watches: no progress, and the server's prompt is not read. A server slow
        // enough to pass the deadline fails the try after the chunk that passed it.
        const DWORD status = request->Send([deadline](int) {
            if (::GetTickCount64() >= deadline)
                throw std::runtime_error("Time limit of the sending passed");
        });
        switch (VerdictOfStatus(status)) {
        case ServerVerdict::kTaken: return SendOutcome::kTaken;
        case ServerVerdict::kRefused: return SendOutcome::kRefused;
        case ServerVerdict::kFailed: break;
        }
    } catch (const std::exception&) {
    }
    return SendOutcome::kFailed;
}

// False when sending should stop for this logon.
bool SendOne(const std::wstring& path, ULONGLONG deadline)
{
    std::optional<PendingReportFolder> report = PendingReportFolder::Own(path);
    if (!report)
        return true;  // another helper sends it
    // Sent and removed by another helper just before this one took it over.
    if (!report->HasFields()) {
        report->Remove();
        return true;
    }
    // Never sent, and nothing of it written to: a file of it may lead out of the store.
    if (report->HoldsLink())
        return true;
    // Counted before the try: one that the logon's time limit cuts off, with the process
    // ended in the middle of it, counts as failed too. A count that cannot be written (a
    // full disk) does not hold the report, the oldest, and every one after it back: it is
    // tried uncounted, and the age limit still ends it.
    const DWORD failures = report->FailedAttempts() + 1;
    try {
        report->SetFailedAttempts(failures);
    } catch (const std::exception&) {
    }
    if (Send(*report, deadline) != SendOutcome::kFailed) {
        report->Remove();
        return true;
    }
    if (failures >= kMostFailedSends)
        report->Remove();
    return false;
}

// What the sending thread owns: it may outlive the wait for it.
struct LogonSending {
    std::vector<PendingReportStore> stores;
    ULONGLONG deadline;
};

void SendOnWorker(void* context)
{
    const auto* sending = static_cast<const LogonSending*>(context);
    for (const PendingReportStore& store : sending->stores) {
        try {
            SendStoreReportsOnThisThread(store, sending->deadline);
        } catch (const std::exception&) {
            // What is left is tried again at the next logon.
        }
    }
}

void ReleaseSending(void* context)
{
    delete static_cast<LogonSending*>(context);
}

}  // namespace

bool SendPendingReportsAtLogon(DWORD timeLimitMs)
{
    try {
        const ULONGLONG deadline = ::GetTickCount64() + timeLimitMs;
        // One look per store is what a logon with nothing pending costs.
        std::vector<PendingReportStore> stores;
        for (std::wstring& folder : PendingReportsFoldersToSend()) {
            if (!folder.empty() && ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
                stores.emplace_back(std::move(folder));
        }
        if (stores.empty())
            return true;
        // This thread may wait a minute now.
        Cmn::AppOptionReadScope::End();
        const Util::HelperCallOutcome outcome = Util::CallOnHelperThreadWithin(
            SendOnWorker, new LogonSending{std::move(stores), deadline}, ReleaseSending, timeLimitMs);
        // kNotRun: no worker thread could be had, so nothing was sent; the reports stay kept
        // for the next logon, and the logon goes on.
        return outcome != Util::HelperCallOutcome::kStillRunning;
    } catch (const std::exception&) {
        // No folder name to be had: nothing can have been kept either.
        return true;
    }
}

void SendStoreReportsOnThisThread(const PendingReportStore& store, ULONGLONG deadline)
{
    if (!IsSendingLaterOn()) {
        store.RemoveAll();
        return;
    }
    store.RemoveUnfinished();
    store.Trim(ReadPendingReportLimits(), Util::CurrentFileTime());
    for (const std::wstring& path : store.ReportFolders()) {
        if (::GetTickCount64() >= deadline || !SendOne(path, deadline))
            break;
    }
    store.RemoveFolderIfEmpty();
}

}  // namespace VtUI
