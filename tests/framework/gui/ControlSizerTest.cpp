/*
 * Checks GUI::ControlSizer on real windows: controls are registered in a parent with a 400 x 300
 * client area, the parent is resized, and Layout must move them. Margins are measured when a
 * control is added, so the tests add their controls before they resize the parent. Further tests
 * cover a minimised parent, controls that have left the parent, and edges tied to a neighbour.
 */
#include "WindowRects.h"

#include "gui/ControlSizer.h"
#include "support/gui/RectExpectations.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

const DWORD kParentStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// The outer rectangle of a parent whose client area is `width` x `height`, placed away
// from the screen's origin so that screen and client coordinates differ.
RECT ParentWindowRect(int width, int height)
{
    // Starts as the client area; AdjustWindowRectEx then grows it outwards by the frame and
    // caption, so the final left and top are smaller than 70 and 40.
    RECT rect = {70, 40, 70 + width, 40 + height};
    ::AdjustWindowRectEx(&rect, kParentStyle, FALSE, 0);
    return rect;
}

// A visible top-level window with child controls, the world of one test.
class ControlSizerWindows : public testing::Test {
protected:
    void SetUp() override
    {
        const RECT outer = ParentWindowRect(400, 300);
        m_parent = ::CreateWindowExW(0, L"STATIC", L"sizer", kParentStyle, outer.left, outer.top,
                                     outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, nullptr,
                                     nullptr);
        ASSERT_NE(nullptr, m_parent);
        // The expected numbers in the tests depend on this client size, so a different one stops
        // the test here. The extra parentheses keep the macro from splitting the braces at their
        // commas.
        ASSERT_EQ((RECT{0, 0, 400, 300}), ClientRect(m_parent));
    }

    void TearDown() override
    {
        // Null when creation failed in SetUp. Destroying the parent destroys its remaining
        // children too, so tests need not clean them up.
        if (m_parent)
            ::DestroyWindow(m_parent);
    }

    HWND CreateChild(const RECT& rect, HWND parent = nullptr)
    {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parent ? parent : m_parent, nullptr,
                                 nullptr, nullptr);
    }

    // Sets the outer size that gives the wanted client area; the position stays. A failed
    // assertion leaves just this helper, not the calling test.
    void ResizeClient(int width, int height)
    {
        const RECT outer = ParentWindowRect(width, height);
        ::SetWindowPos(m_parent, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ((RECT{0, 0, width, height}), ClientRect(m_parent));
    }

    HWND m_parent = nullptr;
};

struct WindowCase {
    const char* name;
    unsigned flags;
    RECT designed;  // in the 400 x 300 client area
    RECT expected;  // in the 600 x 400 one
};

// The client grows by 200 in width and 100 in height, so right-anchored edges move by 200 and
// bottom-anchored ones by 100. Left percent: (400 - 100) * 100 / 400 = 75, and 600 - 600 * 75 /
// 100 = 150.
const WindowCase kWindowCases[] = {
    {"no flags", 0, {20, 30, 120, 60}, {20, 30, 120, 60}},
    {"right", GUI::ANCHOR_RIGHT, {280, 30, 380, 60}, {480, 30, 580, 60}},
    {"bottom", GUI::ANCHOR_BOTTOM, {20, 250, 120, 280}, {20, 350, 120, 380}},
    {"all four",
     GUI::ANCHOR_LEFT | GUI::ANCHOR_RIGHT | GUI::ANCHOR_TOP | GUI::ANCHOR_BOTTOM,
     {20, 70, 380, 240},
     {20, 70, 580, 340}},
    {"left percent", GUI::LEFT_PERCENT | GUI::ANCHOR_TOP, {100, 250, 200, 270}, {150, 250, 250, 270}},
};

TEST_F(ControlSizerWindows, LayoutMovesRegisteredControlsForTheResizedParent)
{
    GUI::ControlSizer sizer;
    HWND children[std::size(kWindowCases)] = {};
    for (size_t i = 0; i < std::size(kWindowCases); ++i) {
        children[i] = CreateChild(kWindowCases[i].designed);
        ASSERT_NE(nullptr, children[i]) << kWindowCases[i].name;
        sizer.AddControl(children[i], kWindowCases[i].flags);
    }

    // Registered in place: a layout at the designed size moves nothing.
    sizer.Layout();
    for (size_t i = 0; i < std::size(kWindowCases); ++i)
        EXPECT_EQ(kWindowCases[i].designed, RectInParent(children[i]))
            << kWindowCases[i].name << " at the designed size";

    ResizeClient(600, 400);
    sizer.Layout();
    for (size_t i = 0; i < std::size(kWindowCases); ++i)
        EXPECT_EQ(kWindowCases[i].expected, RectInParent(children[i])) << kWindowCases[i].name;
}

TEST_F(ControlSizerWindows, AMinimisedParentLeavesTheControlsInPlace)
{
    const RECT designed = {280, 250, 380, 280};
    HWND child = CreateChild(designed);
    GUI::ControlSizer sizer;
    // Both margins are 20, measured now: 400 - 380 and 300 - 280. They must survive the layout of
    // the minimised parent, because the restored 500 x 350 area then gives right 480 and bottom
    // 330.
    sizer.AddControl(child, GUI::ANCHOR_RIGHT | GUI::ANCHOR_BOTTOM);

    ::ShowWindow(m_parent, SW_MINIMIZE);
    const RECT client = ClientRect(m_parent);
    ASSERT_TRUE(::IsRectEmpty(&client)) << "the minimised parent still has a client area";
    sizer.Layout();
    EXPECT_EQ(designed, RectInParent(child));

    // Restored, the layout applies again.
    ::ShowWindow(m_parent, SW_RESTORE);
    ResizeClient(500, 350);
    sizer.Layout();
    EXPECT_EQ((RECT{380, 300, 480, 330}), RectInParent(child));
}

TEST_F(ControlSizerWindows, ControlsThatAreNoLongerChildrenAreSkipped)
{
    HWND destroyed = CreateChild({20, 30, 120, 60});
    HWND reparented = CreateChild({20, 70, 120, 100});
    HWND kept = CreateChild({280, 30, 380, 60});
    GUI::ControlSizer sizer;
    sizer.AddControl(destroyed, GUI::ANCHOR_RIGHT);
    sizer.AddControl(reparented, GUI::ANCHOR_RIGHT);
    // Registered last, so that it shows whether the layout went on past the two controls that
    // left.
    sizer.AddControl(kept, GUI::ANCHOR_RIGHT);

    // Another window outside the parent: a control moved into it is no descendant any more.
    const HWND otherParent =
        ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, otherParent);
    ::DestroyWindow(destroyed);
    ::SetParent(reparented, otherParent);
    const RECT reparentedPlace = RectInParent(reparented);

    ResizeClient(600, 300);
    sizer.Layout();
    EXPECT_EQ(reparentedPlace, RectInParent(reparented)) << "a control moved to another parent was placed";
    EXPECT_EQ((RECT{480, 30, 580, 60}), RectInParent(kept)) << "a skipped control stopped the layout";
    ::DestroyWindow(otherParent);
}

struct NeighbourCase {
    const char* name;
    bool leftZero;
    RECT expected;  // after the neighbour moved 200 to the right
};

// A button anchored right, and a field whose left edge is tied to it (20 to its right).
const NeighbourCase kNeighbourCases[] = {
    {"follows the neighbour placed before it", false, {400, 30, 500, 60}},
    {"with the zero flag measures from 0 and stays", true, {200, 30, 300, 60}},
};

TEST_F(ControlSizerWindows, ATiedEdgeFollowsANeighbourPlacedEarlierUnlessItsZeroFlagIsSet)
{
    for (const NeighbourCase& row : kNeighbourCases) {
        SCOPED_TRACE(row.name);
        HWND button = CreateChild({100, 30, 180, 60});
        HWND field = CreateChild({200, 30, 300, 60});
        GUI::ControlSizer sizer;
        // The button is added first, so it is placed before the field looks at it. Its right
        // margin of 400 - 180 = 220 puts its right edge at 600 - 220 = 380; the field keeps its
        // gap of 20 and starts at 400. With leftZero the distance is 200 from 0, so the field
        // stays.
        sizer.AddControl(button, GUI::ANCHOR_RIGHT);
        GUI::ControlSizer::Neighbours neighbours;
        neighbours.left = button;
        neighbours.leftZero = row.leftZero;
        sizer.AddControl(field, 0, neighbours);

        ResizeClient(600, 300);
        sizer.Layout();
        EXPECT_EQ((RECT{300, 30, 380, 60}), RectInParent(button));
        EXPECT_EQ(row.expected, RectInParent(field));

        ::DestroyWindow(button);
        ::DestroyWindow(field);
        // The next row's controls must again be measured in a client area 400 wide.
        ResizeClient(400, 300);
    }
}

}  // namespace
