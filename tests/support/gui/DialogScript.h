// Drives a modal dialog from inside its own loop, as a user would: one step runs shortly
// after the dialog shows, and a watchdog ends the dialog with kWatchdogResult after the
// given time, so that no test can hang on a dialog nobody closes.
#pragma once

#include <windows.h>

#include <functional>

class CDialog;

namespace TestSupport {

constexpr int kWatchdogResult = -99;

// Call from the dialog's OnInitDialog.
void StartDialogScript(CDialog& dialog, UINT watchdogMilliseconds);

// Call first in the dialog's OnWndMsg: true when `message` was one of the script's timers,
// which it then handled; the step timer runs `step` (may be empty) once.
bool HandleDialogScriptTimer(CDialog& dialog, UINT message, WPARAM wParam, const std::function<void()>& step);

}  // namespace TestSupport
