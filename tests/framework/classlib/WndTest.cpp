/*
 * Runs CWnd against real STATIC windows: the way of a message through the OnWndMsg overrides, the
 * link between a handle and its object, child lookup and the mapping of rectangles. SubclassWindow
 * or Attach makes the link, and Detach or DestroyWindow ends it. The window maps belong to a
 * thread, so a test creates, wraps and releases its windows on one thread.
 */
#include "classlib/CWnd.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Messages from WM_APP on are private to the application, so the STATIC class gives them no
// meaning of its own.
const UINT kBaseMessage = WM_APP + 1;
const UINT kDerivedMessage = WM_APP + 2;

// With a parent it makes a child window, for which the menu argument carries the control id;
// without one, the id of 0 means no menu.
HWND CreateStaticWindow(HWND parent = nullptr, int id = 0)
{
    const DWORD style = parent ? WS_CHILD : WS_OVERLAPPED;
    return ::CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 50, 20, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Answers one message and hands the others to CWnd. TRUE means handled, with the answer in
// *result.
class BaseWindow : public CWnd {
protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == kBaseMessage) {
            *result = 11;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

class DerivedWindow : public BaseWindow {
public:
    std::wstring textSeenAfterDefault;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        switch (message) {
        case kDerivedMessage: *result = 22; return TRUE;
        // Default() must come first: it lets the window store the new text, which GetWindowText
        // then reads back. Read earlier, the text would still be the old one.
        case WM_SETTEXT: {
            *result = Default();
            wchar_t text[64] = {};
            GetWindowText(text, 64);
            textSeenAfterDefault = text;
            return TRUE;
        }
        }
        return BaseWindow::OnWndMsg(message, wParam, lParam, result);
    }
};

TEST(Wnd, MessagesPassThroughTheChainOfOnWndMsgToTheDefault)
{
    DerivedWindow window;
    ASSERT_TRUE(window.SubclassWindow(CreateStaticWindow()));
    EXPECT_EQ(22, window.SendMessage(kDerivedMessage));
    // DerivedWindow has no case for this message, so it falls through to BaseWindow.
    EXPECT_EQ(11, window.SendMessage(kBaseMessage));
    // Nobody handles it: the window class's own procedure answers.
    EXPECT_EQ(0, window.SendMessage(WM_APP + 3));
    window.SetWindowText(L"hello");
    EXPECT_EQ(L"hello", window.textSeenAfterDefault);
    EXPECT_EQ(&window, CWnd::FromHandle(window.m_hWnd));

    // Kept because DestroyWindow clears m_hWnd, and the lookup below still needs the value.
    HWND handle = window.m_hWnd;
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(nullptr, window.m_hWnd);
    // FromHandle also gives an object for windows that have none, as the desktop window below
    // shows, so the check that no object is left uses the permanent lookup.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(handle));
}

TEST(Wnd, DetachGivesTheWindowItsOwnProcedureBack)
{
    DerivedWindow window;
    HWND handle = CreateStaticWindow();
    ASSERT_TRUE(window.SubclassWindow(handle));
    // Detach hands back the handle and leaves the window alive, so the test destroys it itself.
    EXPECT_EQ(handle, window.Detach());
    // DerivedWindow would have answered 22; the 0 comes from the window class's own procedure.
    EXPECT_EQ(0, ::SendMessageW(handle, kDerivedMessage, 0, 0));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(handle));
    ::DestroyWindow(handle);
}

TEST(Wnd, AttachRefusesAWindowThatIsAlreadyWrapped)
{
    HWND handle = CreateStaticWindow();
    CWnd first;
    CWnd second;
    EXPECT_TRUE(first.Attach(handle));
    EXPECT_FALSE(second.Attach(handle));
    // Here the new handle has no object, but `first` already holds a window and must refuse
    // another. The extra window is a child of `handle` and is destroyed with it.
    EXPECT_FALSE(first.Attach(CreateStaticWindow(handle)));
    EXPECT_EQ(&first, CWnd::FromHandle(handle));
    first.DestroyWindow();
    EXPECT_EQ(nullptr, first.m_hWnd);
}

TEST(Wnd, ChildAndParentLookupWrapWindowsWithoutObjects)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(CreateStaticWindow()));
    HWND child = CreateStaticWindow(parent.m_hWnd, 7);

    // The child was made without a CWnd, so the lookup has to supply one. A second lookup gives
    // the same pointer, and the test does not delete it.
    CWnd* found = parent.GetDlgItem(7);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(child, found->m_hWnd);
    EXPECT_EQ(found, parent.GetDlgItem(7));
    // The parent has an object already, so that very object must come back and not a new wrapper.
    EXPECT_EQ(&parent, found->GetParent());
    EXPECT_EQ(nullptr, parent.GetDlgItem(8));
    EXPECT_EQ(nullptr, CWnd::FromHandle(nullptr));
    parent.DestroyWindow();
}

TEST(Wnd, RectanglesMapBetweenScreenAndClient)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr, nullptr, nullptr)));
    CWnd child;
    ASSERT_TRUE(child.Attach(
        ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 10, 20, 30, 40, parent.m_hWnd, nullptr, nullptr, nullptr)));
    RECT rect;
    child.GetWindowRect(&rect);
    // The popup has no border, so its client area starts at its own corner (100, 50). The child
    // lies at (110, 70) to (140, 110) on the screen, which becomes (10, 20) to (40, 60).
    parent.ScreenToClient(&rect);
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(20, rect.top);
    EXPECT_EQ(40, rect.right);
    EXPECT_EQ(60, rect.bottom);
    parent.DestroyWindow();
}

// Each thread's window maps go when the thread ends, while their memory is still theirs:
// every heap of the process is intact after threads that used them.
TEST(Wnd, MapsOfEndedThreadsLeaveTheHeapsIntact)
{
    for (int round = 0; round < 8; ++round) {
        TestSupport::TestThread([] {
            const HWND window = CreateStaticWindow();
            CWnd wrapper;
            EXPECT_TRUE(wrapper.Attach(window));
            // The desktop window has no object of its own, so this also puts a wrapper made by the
            // lookup into the thread's maps.
            EXPECT_NE(nullptr, CWnd::FromHandle(::GetDesktopWindow()));
            // Parts the object from the window, which is then destroyed by its handle.
            wrapper.Detach();
            ::DestroyWindow(window);
        }).Join();
    }
    HANDLE heaps[64];
    const DWORD count = ::GetProcessHeaps(64, heaps);
    // A count of 0 means that the call failed, and the loop below would check nothing.
    ASSERT_GT(count, 0u);
    for (DWORD i = 0; i < count && i < 64; ++i)
        EXPECT_TRUE(::HeapValidate(heaps[i], 0, nullptr)) << "heap " << i;
}

}  // namespace
