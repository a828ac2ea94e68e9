// The arithmetic of anchored controls: how far a control's edges lie from their references
// when it is registered, and where those edges go for a new client rectangle. Functions of
// rectangles only, so that every rule can be checked without a window.
#pragma once

#include <windows.h>

#include <optional>

namespace GUI {

// Anchor flags of one control; combine with |.
enum : unsigned {
    ANCHOR_LEFT = 0x001,    // left edge keeps its distance from the parent's left edge
    ANCHOR_RIGHT = 0x002,   // right edge keeps its distance from the parent's right edge
    ANCHOR_TOP = 0x004,     // top edge keeps its distance from the parent's top edge
    ANCHOR_BOTTOM = 0x008,  // bottom edge keeps its distance from the parent's bottom edge
    RIGHT_PERCENT = 0x100,  // right edge stays at a fixed percentage of the client width
    LEFT_PERCENT = 0x200,   // left edge stays at a fixed percentage of the client width
};

// The rectangles of a control's neighbour windows, in the parent's client coordinates;
// empty where that side has no neighbour. A neighbour replaces the parent's edge as the
// reference for its side.
struct NeighbourRects {
    std::optional<RECT> left, right, top, bottom;
};

// Distances in pixels from each edge to its reference, or the percentages of the
// percentage flags (see MeasureMargins).
struct ControlMargins {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
};

// The margins of `control` inside `client` at registration. A neighbour takes precedence
// over a percentage flag, which takes precedence over the parent's edge:
//   left:   R.left - N.right | (C.right - R.left) * 100 / width | R.left - C.left
//   right:  N.left - R.right | (R.right - C.left) * 100 / width | C.right - R.right
//   top:    R.top - N.bottom | R.top - C.top
//   bottom: N.top - R.bottom | C.bottom - R.bottom
// A percentage over a client rectangle of zero width is stored as 0.
ControlMargins MeasureMargins(const RECT& control, const RECT& client, const NeighbourRects& neighbours,
                              unsigned flags);

// Where `control` goes inside `client`, for the margins measured at registration. An edge
// that is tied (by its anchor, its percentage flag or a neighbour) follows its reference;
// when only one edge of a direction is tied the control keeps its size in that direction,
// when both are it stretches, when neither is it stays.
RECT PlaceControl(const RECT& control, const RECT& client, const NeighbourRects& neighbours, unsigned flags,
                  const ControlMargins& margins);

}  // namespace GUI
