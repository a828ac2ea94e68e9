// The rectangle of a child window in its parent's client coordinates, checked: a child
// that is not the parent's is a broken assumption of the caller and throws, instead of
// giving a rectangle measured against the wrong window.
#pragma once

#include "classlib/CWnd.h"

#include <windows.h>

namespace GUI {

class CheckedGetParent {
public:
    // `self` (not owned) is the parent for GetChildRect.
    explicit CheckedGetParent(CWnd* self);
    CheckedGetParent(const CheckedGetParent&) = delete;
    CheckedGetParent& operator=(const CheckedGetParent&) = delete;

    // childWnd's window rectangle in parentWnd's client coordinates. Throws
    // std::runtime_error "childWnd.GetParent()" when the child has no parent, and
    // "childWnd.GetParent()->m_hWnd == parentWnd.m_hWnd" when its parent is another window.
    static void GetChildRectInParent(const CWnd& parentWnd, const CWnd& childWnd, RECT* rect);
    // The same with this object's own window as the parent.
    void GetChildRect(const CWnd& childWnd, RECT* rect) const;

private:
    CWnd* m_selfWnd;
};

}  // namespace GUI
