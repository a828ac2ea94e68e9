#include "SmoothGradient.h"

#include "classlib/CDC.h"

namespace GUI {

namespace {

// A vertex's channels hold 16 bits; a colour byte is their high half.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF color)
{
    TRIVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.Red = static_cast<COLOR16>(GetRValue(color) << 8);
    vertex.Green = static_cast<COLOR16>(GetGValue(color) << 8);
    vertex.Blue = static_cast<COLOR16>(GetBValue(color) << 8);
    return vertex;
}

}  // namespace

void FillSmoothVerticalGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    if (::IsRectEmpty(&rect))
        return;
    TRIVERTEX vertices[2] = {Vertex(rect.left, rect.top, top), Vertex(rect.right, rect.bottom, bottom)};
    GRADIENT_RECT band = {0, 1};
    ::GradientFill(dc->GetSafeHdc(), vertices, 2, &band, 1, GRADIENT_FILL_RECT_V);
}

}  // namespace GUI
