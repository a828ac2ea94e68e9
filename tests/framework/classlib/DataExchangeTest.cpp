/*
 * Tests how CDataExchange finds a control by its id and how DDX_Control ties a CWnd to one. A
 * hidden STATIC popup stands in as the dialog, with one EDIT child of id 7, so no dialog template
 * is needed.
 */
#include "classlib/CDataExchange.h"
#include "classlib/CWnd.h"
#include "support/checks/ExpectThrows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class DataExchange : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dialog.Attach(
            ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr)));
        // For a child window the menu argument carries the control id.
        m_control = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 50, 20, m_dialog.m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    }
    void TearDown() override { m_dialog.DestroyWindow(); }

    CWnd m_dialog;
    HWND m_control = nullptr;
};

TEST_F(DataExchange, PrepareCtrlFindsTheControlOrThrowsNamingTheId)
{
    CDataExchange dx(&m_dialog, TRUE);
    EXPECT_EQ(m_control, dx.PrepareCtrl(7));
    EXPECT_EQ(m_control, dx.PrepareEditCtrl(7));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { dx.PrepareCtrl(8); },
                                                                "Dialog control not found: id = 8"));
}

TEST_F(DataExchange, ControlIsBoundOnceAndLetsGoWhenDestroyed)
{
    CWnd control;
    CDataExchange dx(&m_dialog, FALSE);
    DDX_Control(&dx, 7, control);
    EXPECT_EQ(m_control, control.m_hWnd);
    EXPECT_EQ(&control, CWnd::FromHandle(m_control));
    // Binding the same object again must leave the existing binding as it is.
    DDX_Control(&dx, 7, control);
    EXPECT_EQ(m_control, control.m_hWnd);
    ::DestroyWindow(m_control);
    // The object must not keep a handle to a window that is gone.
    EXPECT_EQ(nullptr, control.m_hWnd);
}

}  // namespace
