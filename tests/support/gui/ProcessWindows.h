// Reading the windows of another process, as a user sees them: the dialogs it shows, their
// controls and texts. Texts are asked of the window's own thread, with a time limit.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// How long one window of another process may take to answer a query.
constexpr UINT kWindowAnswerTimeLimitMs = 5000;

std::wstring WindowClassName(HWND window);

// The window's text (WM_GETTEXT); throws std::runtime_error when its thread does not
// answer in time.
std::wstring WindowText(HWND window);

// All windows below `parent`, in the order of EnumChildWindows.
std::vector<HWND> ChildWindowsOf(HWND parent);

// No process has this id as a window's owner (it is the system's idle process).
constexpr DWORD kAnyProcess = 0;

// The visible dialog windows (class "#32770") of the process, or of every process for
// kAnyProcess; top-level only.
std::vector<HWND> VisibleDialogsOf(DWORD processId);

}  // namespace TestSupport
