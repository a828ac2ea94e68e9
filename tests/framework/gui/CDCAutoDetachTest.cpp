#include "gui/CDCAutoDetach.h"

#include <gtest/gtest.h>

namespace {

TEST(CDCAutoDetach, LeavesTheLentContextAliveWithWhatWasSetThroughIt)
{
    const HDC lent = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, lent);
    {
        GUI::CDCAutoDetach dc(lent);
        EXPECT_EQ(lent, dc.m_hDC);
        dc.SetBkMode(TRANSPARENT);
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(lent));
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(lent));
    ::DeleteDC(lent);
}

// The kind of DC a dialog is lent for WM_ERASEBKGND. Wine deletes a window's DC when
// asked to, so a wrapper that deleted it would leave nothing here to release.
TEST(CDCAutoDetach, WindowContextCanStillBeReleasedByItsOwner)
{
    const HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    const HDC lent = ::GetDC(window);
    {
        GUI::CDCAutoDetach dc(lent);
    }
    EXPECT_EQ(static_cast<DWORD>(OBJ_DC), ::GetObjectType(lent));
    EXPECT_EQ(1, ::ReleaseDC(window, lent));
    ::DestroyWindow(window);
}

}  // namespace
