#include "DialogScript.h"

#include "classlib/CDialog.h"

namespace TestSupport {

namespace {

const UINT_PTR kStepTimer = 0x5C01;
const UINT_PTR kWatchdogTimer = 0x5C02;
const UINT kStepDelayMilliseconds = 50;

}  // namespace

void StartDialogScript(CDialog& dialog, UINT watchdogMilliseconds)
{
    dialog.SetTimer(kWatchdogTimer, watchdogMilliseconds);
    dialog.SetTimer(kStepTimer, kStepDelayMilliseconds);
}

bool HandleDialogScriptTimer(CDialog& dialog, UINT message, WPARAM wParam, const std::function<void()>& step)
{
    if (message != WM_TIMER)
        return false;
    if (wParam == kWatchdogTimer) {
        dialog.EndDialog(kWatchdogResult);
        return true;
    }
    if (wParam == kStepTimer) {
        dialog.KillTimer(kStepTimer);
        if (step)
            step();
        return true;
    }
    return false;
}

}  // namespace TestSupport
