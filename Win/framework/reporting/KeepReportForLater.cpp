#include "KeepReportForLater.h"

#include "PendingReportOptions.h"
#include "PendingReportStore.h"

#include "platform/FileTimes.h"

#include <exception>

namespace VtUI {

bool KeepReportForLater(const std::vector<FormField>& fields, const std::wstring& dumpPath,
                        const std::string& reportId)
{
    try {
        const PendingReportStore store(PendingReportsFolder());
        if (store.Folder().empty())
            return false;
        if (!IsSendingLaterOn()) {
            store.RemoveAll();
            return false;
        }
        return store.Keep(fields, dumpPath, reportId, ReadPendingReportLimits(), Util::CurrentFileTime());
    } catch (const std::exception&) {
        // The user has been told the upload failed; a report that cannot be kept is lost
        // as it was before.
        return false;
    }
}

}  // namespace VtUI
