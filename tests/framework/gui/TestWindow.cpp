/*
 * Creates a window for a test and destroys it with the object, and also produces stale handles.
 */
#include "TestWindow.h"

#include <stdexcept>

TestWindow::TestWindow(const wchar_t* className, DWORD style, const RECT& rect, HWND parent, int id,
                       const wchar_t* text)
    : m_window(::CreateWindowExW(0, className, text, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 nullptr, nullptr))
{
    // Throwing here skips the destructor, so DestroyWindow never sees a null handle from a failed
    // creation.
    if (!m_window)
        throw std::runtime_error("the test window cannot be created");
}

TestWindow::~TestWindow()
{
    ::DestroyWindow(m_window);
}

HWND DestroyedWindowHandle()
{
    const HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(window);
    // Only the number survives; Windows may later reuse it.
    return window;
}
