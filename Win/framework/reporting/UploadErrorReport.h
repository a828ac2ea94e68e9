// Sends an error report with its minidump to the error server while a progress dialog
// offers Cancel. Failures are shown to the user here; the caller only learns the outcome.
#pragma once

#include "classlib/CWnd.h"

#include <string>

namespace VtUI {

// The sentence the failure box ends with when the report was kept to be sent later.
constexpr wchar_t kKeptForLaterText[] =
    L"The report has been saved and will be sent automatically the next time you log on.";

// Runs the progress dialog (owned by `parent`, may be null) until the report is sent, the
// user cancels or the upload fails. True when sent: `prompt` is then the server's prompt
// (often empty). False when cancelled (`cancelled` set) or failed (after a message box
// owned by `parent` said why). A report that failed on its way to the server (no
// connection, TLS, a lost answer, a redirect, a server error; not a 4xx refusal, which
// another try would meet again) is kept to be sent at the next logon (KeepReportForLater),
// and the box says so. The report's id goes with the upload and stays with the kept report.
// An empty `dumpPath` sends the report without a dump.
bool UploadErrorReport(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                       CWnd* parent, bool& cancelled, std::wstring& prompt);

}  // namespace VtUI
