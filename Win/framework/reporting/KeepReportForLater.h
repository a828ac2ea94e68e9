// After an upload the user asked for has failed: keeps the report to be sent later, at
// the next logon, as far as the user's options allow.
#pragma once

#include "UploadRequestBody.h"

#include <string>
#include <vector>

namespace VtUI {

// True when the report is kept. False when sending later is off (the store is then
// emptied), when the report alone exceeds the limits, or when it could not be written;
// never throws.
// The report keeps its id (ReportId.h; empty: none yet).
bool KeepReportForLater(const std::vector<FormField>& fields, const std::wstring& dumpPath,
                        const std::string& reportId);

}  // namespace VtUI
