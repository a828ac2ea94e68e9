/*
 * Converts a child's rectangle to its parent's client coordinates, checking the parent first so
 * that a throw leaves rect untouched.
 */
#include "CheckedGetParent.h"

#include <stdexcept>

namespace GUI {

CheckedGetParent::CheckedGetParent(CWnd* self) : m_selfWnd(self) {}

void CheckedGetParent::GetChildRectInParent(const CWnd& parentWnd, const CWnd& childWnd, RECT* rect)
{
    const HWND parent = ::GetParent(childWnd.GetSafeHwnd());
    if (!parent)
        throw std::runtime_error("childWnd.GetParent()");
    if (parent != parentWnd.GetSafeHwnd())
        throw std::runtime_error("childWnd.GetParent()->m_hWnd == parentWnd.m_hWnd");
    // Screen coordinates first, then converted in place: a left edge at 110 with the client origin
    // at 100 becomes 10.
    childWnd.GetWindowRect(rect);
    parentWnd.ScreenToClient(rect);
}

void CheckedGetParent::GetChildRect(const CWnd& childWnd, RECT* rect) const
{
    GetChildRectInParent(*m_selfWnd, childWnd, rect);
}

}  // namespace GUI
