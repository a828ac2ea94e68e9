// Keeps a window's child controls anchored to the window's edges (or to neighbouring
// controls) as the window is resized. Register each control once, in its designed
// position; every Layout then places all of them for the parent's current client size.
#pragma once

#include "ControlLayout.h"

#include <windows.h>

#include <vector>

namespace GUI {

// Neighbour windows of one control (null = none). A neighbour replaces the parent's edge as
// the reference for its side; with that side's zero flag set the neighbour's rectangle
// counts as (0, 0, 0, 0).
// Declared outside ControlSizer so that AddControl can default it to {}: GCC refuses the
// member initialisers of a nested class in a default argument of its enclosing class.
struct ControlSizerNeighbours {
    HWND left = nullptr, right = nullptr, top = nullptr, bottom = nullptr;
    bool leftZero = false, rightZero = false, topZero = false, bottomZero = false;
};

class ControlSizer {
public:
    using Neighbours = ControlSizerNeighbours;

    ControlSizer() = default;
    virtual ~ControlSizer();
    ControlSizer(const ControlSizer&) = delete;
    ControlSizer& operator=(const ControlSizer&) = delete;

    // Registers `control` (a child window in its designed position) and measures its
    // margins against its parent's client rectangle and the given neighbours.
    void AddControl(HWND control, unsigned flags, const Neighbours& neighbours = {});

    // Places every registered control for its parent's current client rectangle, in
    // registration order. Does nothing while the first control's parent has an empty client
    // rectangle (minimised); skips controls that are no longer children of their parent.
    void Layout();

private:
    struct Item {
        HWND control;
        HWND parent;
        Neighbours neighbours;
        unsigned flags;
        ControlMargins margins;
    };

    std::vector<Item> m_items;
};

}  // namespace GUI
