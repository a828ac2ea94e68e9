// The presentation step of every error report: shows the report and returns the user's
// answer, 1 to continue, anything else to end the process. The error dialog lives in a
// layer above this one; the application core installs it at start-up. Until then, and in
// processes without it, the report is shown in a message box, whose only button continues.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class CWnd;

namespace Util {

using ExceptionPresenter = std::function<int(const std::wstring& kind, const std::wstring& text, CWnd* parent,
                                             const std::wstring& dumpPath)>;

// Shows the report with the test presenter if one is set, else with the installed error
// dialog, else with ShowExceptionMessageBox.
int PresentException(const std::wstring& kind, const std::wstring& text, CWnd* parent, const std::wstring& dumpPath);

// MessageBoxW owned by `parent` (none when null), caption "<application name> - <kind>",
// MB_ICONERROR | MB_SETFOREGROUND; returns the box's answer (IDOK: continue).
int ShowExceptionMessageBox(const std::wstring& kind, const std::wstring& text, CWnd* parent);

// Installs the error dialog as the presentation, process-wide; an empty function goes back
// to the message box.
void SetExceptionDialog(ExceptionPresenter dialog);

// Replaces the presentation, process-wide, for tests that must see a report without a
// person to answer it; an empty function puts the real presentation back.
void SetExceptionPresenterForTesting(ExceptionPresenter presenter);

}  // namespace Util
