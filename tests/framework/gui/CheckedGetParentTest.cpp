/*
 * Checks that GUI::CheckedGetParent gives a child's rectangle in its parent's client coordinates,
 * through both the static function and an object made for the parent, and that the static function
 * throws when the window is not a child of that parent.
 */
#include "TestWindow.h"

#include "gui/CheckedGetParent.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ParentAndChildren : public testing::Test {
protected:
    TestWindow m_parent{L"STATIC", WS_POPUP | WS_VISIBLE, {100, 50, 300, 250}};
    // Declared after m_parent because members are constructed in declaration order and this one
    // needs the parent's handle. The parent sits at (100, 50) on the screen, so screen coordinates
    // would give a left of 110 instead of 10.
    TestWindow m_child{L"STATIC", WS_CHILD | WS_VISIBLE, {10, 20, 40, 35}, m_parent.Get()};
    TestWindow m_otherParent{L"STATIC", WS_POPUP, {0, 0, 100, 100}};
    TestWindow m_otherChild{L"STATIC", WS_CHILD, {0, 0, 10, 10}, m_otherParent.Get()};
};

TEST_F(ParentAndChildren, ChildRectangleIsInTheParentsClientCoordinates)
{
    RECT rect = {};
    GUI::CheckedGetParent::GetChildRectInParent(m_parent.Wnd(), m_child.Wnd(), &rect);
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(20, rect.top);
    EXPECT_EQ(40, rect.right);
    EXPECT_EQ(35, rect.bottom);

    const GUI::CheckedGetParent self(&m_parent.Wnd());
    RECT throughSelf = {};
    self.GetChildRect(m_child.Wnd(), &throughSelf);
    EXPECT_TRUE(::EqualRect(&rect, &throughSelf));
}

TEST_F(ParentAndChildren, ChildOfNoWindowOrOfAnotherWindowThrowsTheBrokenAssumption)
{
    struct FailureCase {
        const char* name;
        const TestWindow& child;
        const char* text;
    };
    // The first window is a top-level popup and fails the test for a parent; the second has a
    // parent, but the wrong one.
    const FailureCase failures[] = {
        {"a window without parent", m_otherParent, "childWnd.GetParent()"},
        {"a child of another window", m_otherChild, "childWnd.GetParent()->m_hWnd == parentWnd.m_hWnd"},
    };
    for (const FailureCase& row : failures) {
        SCOPED_TRACE(row.name);
        RECT rect = {};
        EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
            [&] { GUI::CheckedGetParent::GetChildRectInParent(m_parent.Wnd(), row.child.Wnd(), &rect); }, row.text));
    }
}

}  // namespace
