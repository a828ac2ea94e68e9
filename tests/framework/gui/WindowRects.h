// Sizes and rectangles of windows as the layout tests compare them.
#pragma once

#include <windows.h>

inline int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

inline int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

inline RECT ClientRect(HWND window)
{
    RECT rect = {};
    ::GetClientRect(window, &rect);
    return rect;
}

// `window`'s rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND window)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
