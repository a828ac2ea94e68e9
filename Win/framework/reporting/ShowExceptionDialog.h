// Runs the error dialog for one report and turns its result into the report's answer.
// One error dialog at a time per process: a report made while one is open, from any
// thread, opens none and continues.
#pragma once

#include "classlib/CWnd.h"

#include <string>

namespace GUI {

// 1 to continue, anything else to end the process: IDOK or IDCANCEL from the dialog, 1 at
// once while another error dialog is open, and when the dialog cannot be opened the
// answer of a message box with the report (Util::ShowExceptionMessageBox).
int ShowExceptionDialog(const std::wstring& kind, const std::wstring& text, CWnd* parent,
                        const std::wstring& dumpPath);

}  // namespace GUI
