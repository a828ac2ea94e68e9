// The presentation step of every error report: shows the report and returns the user's
// answer, 1 to continue, anything else to end the process. Until the error dialog exists
// the report is shown in a message box, whose only button continues.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class CWnd;

namespace Util {

int ShowExceptionDialog(const std::wstring& kind, const std::wstring& text, CWnd* parent,
                        const std::wstring& dumpPath);

// Replaces what ShowExceptionDialog shows, process-wide, for tests that must see a report
// without a person to answer it; an empty function puts the real presentation back.
using ExceptionPresenter =
    std::function<int(const std::wstring& kind, const std::wstring& text, CWnd* parent, const std::wstring& dumpPath)>;
void SetExceptionPresenter(ExceptionPresenter presenter);

}  // namespace Util
