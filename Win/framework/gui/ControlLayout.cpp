/*
 * Measures and places a control in one dimension at a time, with left and right apart from top and
 * bottom. MeasureMargins runs once per control and picks a reference for each edge; PlaceControl
 * turns those margins back into edges for a new client rectangle. Both must be given the same
 * flags and the same set of neighbours, because a margin does not say whether it holds pixels or a
 * percentage.
 */
#include "ControlLayout.h"

namespace GUI {

namespace {

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// A control registered while its parent had no width has no meaningful percentage; the
// division is left out rather than faulting, and the margin stays 0.
int PercentOfWidth(int offset, int width)
{
    // Integer division truncates, so an edge may move slightly: a right edge at 100 in a width of
    // 300 is stored as 33 and comes back as 99.
    return width == 0 ? 0 : offset * 100 / width;
}

// With one edge of a direction tied, the other one follows at the control's current size.
void KeepSizeOfLooseEdge(LONG& first, LONG& second, bool firstTied, bool secondTied, int size)
{
    if (firstTied && !secondTied)
        second = first + size;
    else if (!firstTied && secondTied)
        first = second - size;
}

}  // namespace

ControlMargins MeasureMargins(const RECT& control, const RECT& client, const NeighbourRects& neighbours,
                              unsigned flags)
{
    ControlMargins margins;
    if (neighbours.left)
        margins.left = control.left - neighbours.left->right;
    else if (flags & LEFT_PERCENT)
        margins.left = PercentOfWidth(client.right - control.left, Width(client));
    else
        margins.left = control.left - client.left;

    if (neighbours.right)
        margins.right = neighbours.right->left - control.right;
    else if (flags & RIGHT_PERCENT)
        margins.right = PercentOfWidth(control.right - client.left, Width(client));
    else
        margins.right = client.right - control.right;

    margins.top = neighbours.top ? control.top - neighbours.top->bottom : control.top - client.top;
    margins.bottom = neighbours.bottom ? neighbours.bottom->top - control.bottom : client.bottom - control.bottom;
    return margins;
}

RECT PlaceControl(const RECT& control, const RECT& client, const NeighbourRects& neighbours, unsigned flags,
                  const ControlMargins& margins)
{
    RECT placed = control;
    if (flags & ANCHOR_LEFT)
        placed.left = client.left + margins.left;
    if (flags & ANCHOR_RIGHT)
        placed.right = client.right - margins.right;
    if (flags & ANCHOR_TOP)
        placed.top = client.top + margins.top;
    if (flags & ANCHOR_BOTTOM)
        placed.bottom = client.bottom - margins.bottom;

    // Written after the anchors so that a neighbour wins on its side, where the margin was
    // measured from the neighbour and not from the parent.
    if (neighbours.left)
        placed.left = neighbours.left->right + margins.left;
    if (neighbours.right)
        placed.right = neighbours.right->left - margins.right;
    if (neighbours.bottom)
        placed.bottom = neighbours.bottom->top - margins.bottom;
    if (neighbours.top)
        placed.top = neighbours.top->bottom + margins.top;

    if (flags & RIGHT_PERCENT)
        placed.right = Width(client) * margins.right / 100;
    // The percentage was measured from the right edge, hence 100 minus it: a left edge at 60 in a
    // width of 200 is stored as 70 and gives 30 * 200 / 100 = 60.
    if (flags & LEFT_PERCENT)
        placed.left = (100 - margins.left) * Width(client) / 100;

    const bool topTied = (flags & ANCHOR_TOP) || neighbours.top;
    const bool bottomTied = (flags & ANCHOR_BOTTOM) || neighbours.bottom;
    // With only the bottom tied, a control 30 high whose bottom goes to 90 gets its top at 60.
    KeepSizeOfLooseEdge(placed.top, placed.bottom, topTied, bottomTied, Height(control));

    const bool leftTied = (flags & (ANCHOR_LEFT | LEFT_PERCENT)) || neighbours.left;
    const bool rightTied = (flags & (ANCHOR_RIGHT | RIGHT_PERCENT)) || neighbours.right;
    KeepSizeOfLooseEdge(placed.left, placed.right, leftTied, rightTied, Width(control));
    return placed;
}

}  // namespace GUI
