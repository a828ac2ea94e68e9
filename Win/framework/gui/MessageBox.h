// The framework's message box: the caption defaults to the application's name, and the
// box can be made to open centred on its owner rather than where the system puts it.
#pragma once

#include "classlib/CWnd.h"

#include <windows.h>

#include <string>

namespace GUI {

// Process-wide: centre every box of ShowMessageBox on its owner window. Set at start-up
// only; off by default.
extern bool s_centerMessageBoxes;

// MessageBoxW owned by `owner`'s window (none when null) with `caption`, or the current
// application's name when `caption` is null; returns the button id. Without a current
// application object and without a caption, the system's default caption is shown.
int ShowMessageBox(CWnd* owner, const std::wstring& text, const wchar_t* caption, UINT type);

// Where a window of size cx x cy goes to be centred on `parent` (halves truncated toward
// zero, as the creation hook places it).
POINT CenteredPosition(const RECT& parent, int cx, int cy);

// What the centring hook does to a window being created: a popup or dialog-framed window
// whose parent's rectangle can be read is moved to the centre of that parent; anything
// else is left where it is.
void CenterCreationOnParent(CREATESTRUCTW& creation);

}  // namespace GUI
