#include "ControlSizer.h"

namespace GUI {

namespace {

// The window's rectangle in `parent`'s client coordinates. A window that is gone reads as
// (0, 0, 0, 0): its item is skipped at layout anyway, and a vanished neighbour then counts
// like one whose zero flag is set.
RECT RectInParent(HWND window, HWND parent)
{
    RECT rect = {};
    if (!::GetWindowRect(window, &rect))
        return RECT{};
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ClientRect(HWND window)
{
    RECT rect = {};
    ::GetClientRect(window, &rect);
    return rect;
}

std::optional<RECT> NeighbourRect(HWND neighbour, bool zero, HWND parent)
{
    if (!neighbour)
        return std::nullopt;
    return zero ? RECT{} : RectInParent(neighbour, parent);
}

// The neighbours' rectangles as they are now.
NeighbourRects MeasureNeighbours(const ControlSizer::Neighbours& neighbours, HWND parent)
{
    return NeighbourRects{NeighbourRect(neighbours.left, neighbours.leftZero, parent),
                          NeighbourRect(neighbours.right, neighbours.rightZero, parent),
                          NeighbourRect(neighbours.top, neighbours.topZero, parent),
                          NeighbourRect(neighbours.bottom, neighbours.bottomZero, parent)};
}

}  // namespace

ControlSizer::~ControlSizer() = default;

void ControlSizer::AddControl(HWND control, unsigned flags, const Neighbours& neighbours)
{
    const HWND parent = ::GetParent(control);
    const ControlMargins margins = MeasureMargins(RectInParent(control, parent), ClientRect(parent),
                                                  MeasureNeighbours(neighbours, parent), flags);
    m_items.push_back(Item{control, parent, neighbours, flags, margins});
}

void ControlSizer::Layout()
{
    if (m_items.empty())
        return;
    const HWND firstParent = m_items.front().parent;
    if (firstParent) {
        const RECT client = ClientRect(firstParent);
        if (::IsRectEmpty(&client))
            return;
    }

    for (const Item& item : m_items) {
        if (!::IsChild(item.parent, item.control))
            continue;
        // Measured per item: a neighbour placed earlier in this pass is already in place.
        const RECT placed = PlaceControl(RectInParent(item.control, item.parent), ClientRect(item.parent),
                                         MeasureNeighbours(item.neighbours, item.parent), item.flags, item.margins);
        ::SetWindowPos(item.control, nullptr, placed.left, placed.top, placed.right - placed.left,
                       placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace GUI
