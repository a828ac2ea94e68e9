// The on-screen gradient of a dialog background: one system gradient fill, blending
// vertically from the top colour to the bottom colour over the rectangle.
#pragma once

#include <windows.h>

class CDC;

namespace GUI {

// Draws nothing for an empty rectangle or when the device cannot do gradient fills.
void FillSmoothVerticalGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom);

}  // namespace GUI
