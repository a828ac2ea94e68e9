/*
 * Checks the record of the current application that a CWinApp sets while it is constructed, the
 * result of Run without a main window, and the nesting of the wait cursor. The apps live on the
 * stack, so the record is empty again when a test ends.
 */
#include "classlib/CWinApp.h"

#include <gtest/gtest.h>

namespace {

class ClearingApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    void Clear() { ClearCurrentApp(); }
};

TEST(WinApp, TheLastConstructedAppIsCurrentUntilItGoes)
{
    {
        CWinApp app(L"Name");
        EXPECT_EQ(&app, CWinApp::GetCurrent());
        EXPECT_EQ(L"Name", app.GetAppName());
        EXPECT_EQ(nullptr, app.GetMainWnd());
    }
    EXPECT_EQ(nullptr, CWinApp::GetCurrent());
}

TEST(WinApp, DerivedClassCanClearTheRecord)
{
    ClearingApp app(L"Name");
    app.Clear();
    EXPECT_EQ(nullptr, CWinApp::GetCurrent());
}

TEST(WinApp, RunWithoutMainWindowEndsAtOnceWithTheExitCode)
{
    CWinApp app;
    EXPECT_EQ(0, app.Run());
}

TEST(WinApp, WaitCursorNestsAndRestoresThePreviousCursor)
{
    CWinApp app;
    HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    app.BeginWaitCursor();
    app.BeginWaitCursor();
    EXPECT_EQ(2, app.GetWaitCursorCount());
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_WAIT), ::GetCursor());
    app.EndWaitCursor();
    // The count is still 1 here; the arrow returns with the End that brings it to 0.
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_WAIT), ::GetCursor());
    app.EndWaitCursor();
    EXPECT_EQ(0, app.GetWaitCursorCount());
    EXPECT_EQ(arrow, ::GetCursor());
    // One End more than there were Begins: the count must stay at 0 and not become -1.
    app.EndWaitCursor();
    EXPECT_EQ(0, app.GetWaitCursorCount());
}

}  // namespace
