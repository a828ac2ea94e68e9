// Sends an error report with its minidump to the error server while a progress dialog
// offers Cancel. Failures are shown to the user here; the caller only learns the outcome.
#pragma once

#include "classlib/CWnd.h"

#include <string>

namespace VtUI {

// Runs the progress dialog (owned by `parent`, may be null) until the report is sent, the
// user cancels or the upload fails. True when sent: `prompt` is then the server's prompt
// (often empty). False when cancelled (`cancelled` set) or failed (after a message box
// owned by `parent` said why). An empty `dumpPath` sends the report without a dump.
bool UploadErrorReport(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                       CWnd* parent, bool& cancelled, std::wstring& prompt);

}  // namespace VtUI
