// A vertical two-colour gradient painted line by line, for devices without a gradient
// fill of their own. The blend is a pure function of its inputs.
#pragma once

#include "classlib/CDC.h"

#include <windows.h>

namespace GUI {

// `a` weighted by weight / 65536 plus `b` by the rest, per colour byte, truncated toward
// zero: weight 65536 gives `a`, 0 gives `b`. A weight outside 0..65536 extrapolates, each
// byte held within 0..255.
COLORREF BlendColors(COLORREF a, COLORREF b, int weight);

// Fills `rect` with one solid line per row, from `top` in its first row toward `bottom`
// (the last row still holds about 1 / height of `top`). Only the rows and columns inside
// the DC's clip box are painted, all of `rect` when the clip box is empty; an empty
// `rect` paints nothing.
void FillVerticalGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom);

}  // namespace GUI
