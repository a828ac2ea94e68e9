#include "MemoryCanvas.h"
#include "TestWindow.h"

#include "gui/ThemedBackground.h"

#include <gtest/gtest.h>

#include <uxtheme.h>
#include <vssym32.h>

namespace {

// A colour no theme paints with.
const COLORREF kSentinel = RGB(1, 2, 3);

class ThemedWindow : public testing::Test {
protected:
    TestWindow m_window{L"STATIC", WS_POPUP | WS_VISIBLE, {0, 0, 40, 30}};
    MemoryCanvas m_canvas{40, 30, kSentinel};
};

TEST_F(ThemedWindow, NullThemeDrawsNothing)
{
    EXPECT_FALSE(GUI::DrawThemedBackground(nullptr, &m_window.Wnd(), &m_canvas.Dc(), WP_DIALOG, nullptr));
    EXPECT_TRUE(m_canvas.IsUntouched());
}

TEST_F(ThemedWindow, OpenThemePaintsTheWindowsClientArea)
{
    if (!::IsThemeActive())
        GTEST_SKIP() << "visual styles are off on this system: no theme to draw from";
    const HTHEME theme = ::OpenThemeData(m_window.Get(), L"WINDOW");
    if (!theme)
        GTEST_SKIP() << "the active visual style has no WINDOW class";
    EXPECT_TRUE(GUI::DrawThemedBackground(theme, &m_window.Wnd(), &m_canvas.Dc(), WP_DIALOG, nullptr));
    ::CloseThemeData(theme);
    EXPECT_NE(kSentinel, m_canvas.Pixel(20, 15));
}

}  // namespace
