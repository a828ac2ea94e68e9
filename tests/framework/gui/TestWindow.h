// A window a test creates and destroys with the object. It is not attached to a CWnd of
// its own, so a test may still subclass it.
#pragma once

#include "classlib/CWnd.h"

#include <windows.h>

class TestWindow {
public:
    // Throws std::runtime_error when the window cannot be created.
    TestWindow(const wchar_t* className, DWORD style, const RECT& rect, HWND parent = nullptr, int id = 0,
               const wchar_t* text = L"");
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return m_window; }
    // The object wrapping the window (CWnd::FromHandle).
    CWnd& Wnd() const { return *CWnd::FromHandle(m_window); }

private:
    HWND m_window;
};

// A handle that named a window which no longer exists.
HWND DestroyedWindowHandle();
