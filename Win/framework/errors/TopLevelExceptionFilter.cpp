#include "TopLevelExceptionFilter.h"

#include "RunProtectedInternal.h"

#include "options/AppOptions.h"

namespace Util {

namespace {

// The filter that was in place when ours was installed; set while ours is installed.
struct FilterInstallation {
    bool installed = false;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

FilterInstallation s_filterInstallation;

}  // namespace

void InstallTopLevelExceptionFilter()
{
    GuardSlot();
    if (!s_filterInstallation.installed && Cmn::AppOptions::GetBool("TopLevelExceptionHandler", false)) {
        s_filterInstallation.previous = ::SetUnhandledExceptionFilter(TopLevelExceptionFilter);
        s_filterInstallation.installed = true;
    }
}

void RemoveTopLevelExceptionFilter()
{
    if (!s_filterInstallation.installed)
        return;
    s_filterInstallation.installed = false;
    // A filter installed after ours stays: it may chain to ours, but it is not ours to remove.
    const LPTOP_LEVEL_EXCEPTION_FILTER current = ::SetUnhandledExceptionFilter(s_filterInstallation.previous);
    if (current != TopLevelExceptionFilter)
        ::SetUnhandledExceptionFilter(current);
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers)
{
    FailureTexts texts;
    WriteFailureDump(texts, pointers, true, 0);
    ReportWin32Error("Top Level Error - " + texts.exceptionText, ReportWindow(nullptr), texts.dumpMessage,
                     texts.dumpPath);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace Util
