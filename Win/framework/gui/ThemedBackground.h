// The visual-style background of a window, or of the part of it under one child control,
// drawn from an open theme.
#pragma once

#include "classlib/CDC.h"
#include "classlib/CWnd.h"

#include <windows.h>
#include <uxtheme.h>

namespace GUI {

// Paints theme part `part` over `wnd`'s client area into `dc`; with `child`, in the
// child's coordinates, so that the child shows the part of the background under it.
// Partly transparent parts get the parent's background first. Returns false, drawing
// nothing, for a null theme or when visual styles are off.
bool DrawThemedBackground(HTHEME theme, CWnd* wnd, CDC* dc, int part, CWnd* child);

}  // namespace GUI
