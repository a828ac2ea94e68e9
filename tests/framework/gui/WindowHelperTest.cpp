#include "TestWindow.h"

#include "gui/WindowHelper.h"
#include "support/checks/ExpectThrows.h"
#include "support/gui/MessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const int kChildId = 5;

// The helper mixed in after the window class, as the dialogs do: its accessors must
// reach the CWnd part across the multiple inheritance.
class HelperWindow : public CWnd, public GUI::WindowHelper<HelperWindow> {};

class WindowHelperFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_window.Attach(m_parent.Get())); }
    void TearDown() override { m_window.Detach(); }

    TestWindow m_parent{L"STATIC", WS_POPUP | WS_VISIBLE, {50, 50, 250, 150}};
    TestWindow m_child{L"STATIC", WS_CHILD, {0, 0, 20, 20}, m_parent.Get(), kChildId};
    HelperWindow m_window;
};

TEST_F(WindowHelperFixture, AccessorsReturnTheWindowItself)
{
    GUI::WindowHelperImpl& helper = m_window;
    EXPECT_EQ(static_cast<CWnd*>(&m_window), helper.GetWnd());
    EXPECT_EQ(static_cast<CWnd*>(&m_window), helper.GetOwnerWnd());
}

TEST_F(WindowHelperFixture, GetChildWindowFindsTheChildOrThrowsNamingTheId)
{
    CWnd* child = m_window.GetChildWindow(kChildId);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(m_child.Get(), child->m_hWnd);

    struct MissingCase {
        const char* name;
        UINT id;
        const char* text;
    };
    const MissingCase missing[] = {
        {"an id no child has", 6, "Failed to find child window id = 6"},
        {"the largest id prints unsigned", 0xFFFFFFFFu, "Failed to find child window id = 4294967295"},
    };
    for (const MissingCase& row : missing) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(
            TestSupport::ThrowsWithText<std::runtime_error>([&] { m_window.GetChildWindow(row.id); }, row.text));
    }
}

TEST_F(WindowHelperFixture, MessageBoxIsOwnedByTheWindow)
{
    int answer = 0;
    const auto boxes = TestSupport::AnswerMessageBoxesDuring(
        [&] { answer = m_window.MessageBox(L"helper text", L"helper caption", MB_OKCANCEL); });
    EXPECT_EQ(IDOK, answer);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"helper caption", boxes[0].caption);
    EXPECT_EQ(L"helper text", boxes[0].text);
    EXPECT_EQ(m_parent.Get(), boxes[0].owner);
}

}  // namespace
