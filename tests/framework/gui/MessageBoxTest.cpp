/*
 * Opens real message boxes over an owner window and lets a helper answer them, then checks their
 * text, caption, owner and position. Centring is observed in two ways: from the final window
 * rectangle, and from the creation records that a CBT hook of the test's own collects. That
 * recorder has to be installed before the box opens, because the hook installed last runs first
 * and the recorder must see the record after centring changed it. The arithmetic and the choice of
 * windows to move are also tested directly, without a box.
 */
#include "TestWindow.h"

#include "classlib/CWinApp.h"
#include "gui/MessageBox.h"
#include "support/gui/MessageBoxAnswers.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

namespace {

// An owner away from the middle of the screen, so that a box centred on it is told apart
// from one centred on the screen.
const RECT kOwnerRect = {40, 30, 440, 330};

class MessageBoxes : public testing::Test {
protected:
    // The switch is a static shared by the tests; clearing it here also covers a test that left
    // early through a failed ASSERT.
    void TearDown() override { GUI::s_centerMessageBoxes = false; }

    TestWindow m_owner{L"STATIC", WS_POPUP | WS_VISIBLE, kOwnerRect};
};

TEST_F(MessageBoxes, ShowsTextAndCaptionOverItsOwnerAndReturnsTheButton)
{
    int answer = 0;
    // The box blocks its caller until a button is chosen, so the call runs inside a helper that
    // answers it and returns what it saw.
    const auto boxes = TestSupport::AnswerMessageBoxesDuring(
        [&] { answer = GUI::ShowMessageBox(&m_owner.Wnd(), L"the text", L"the caption", MB_YESNO); });
    EXPECT_EQ(IDYES, answer);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"the caption", boxes[0].caption);
    EXPECT_EQ(L"the text", boxes[0].text);
    EXPECT_EQ(m_owner.Get(), boxes[0].owner);
}

TEST_F(MessageBoxes, WithoutCaptionShowsTheApplicationsName)
{
    // Not handed to the call below: its name must be found through the current application, so the
    // object has to live until the box has opened.
    const CWinApp app(L"Helper Tests Application");
    const auto boxes =
        TestSupport::AnswerMessageBoxesDuring([&] { GUI::ShowMessageBox(&m_owner.Wnd(), L"text", nullptr, MB_OK); });
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Helper Tests Application", boxes[0].caption);
}

TEST_F(MessageBoxes, WithoutCaptionOrApplicationShowsTheSystemsCaptionAndNoOwner)
{
    // A CWinApp left alive by another test would supply its name and hide the fallback checked
    // here.
    ASSERT_EQ(nullptr, CWinApp::GetCurrent());
    int answer = 0;
    const auto boxes = TestSupport::AnswerMessageBoxesDuring(
        [&] { answer = GUI::ShowMessageBox(nullptr, L"text", nullptr, MB_OK); });
    EXPECT_EQ(IDOK, answer);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FALSE(boxes[0].caption.empty());
    EXPECT_EQ(nullptr, boxes[0].owner);
}

// The creation record of every popup the thread creates, as the hooks installed after
// this one leave it: a hook installed later (the centring hook) runs first.
class PopupCreationRecords {
public:
    struct Record {
        HWND parent;
        int x;
        int y;
        int cx;
        int cy;
    };

    PopupCreationRecords()
    {
        // The records are static because a hook procedure receives no object pointer, so a new
        // recorder starts by dropping those of the one before. Two recorders at a time would share
        // one list.
        s_records.clear();
        m_hook = ::SetWindowsHookExW(WH_CBT, &RecordCreation, nullptr, ::GetCurrentThreadId());
    }
    ~PopupCreationRecords() { ::UnhookWindowsHookEx(m_hook); }
    PopupCreationRecords(const PopupCreationRecords&) = delete;
    PopupCreationRecords& operator=(const PopupCreationRecords&) = delete;

    bool IsRecording() const { return m_hook != nullptr; }
    // In the order of creation.
    const std::vector<Record>& Popups() const { return s_records; }

private:
    static LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTW& creation = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
            // Child controls, such as the buttons inside a message box, lack WS_POPUP and stay out
            // of the list.
            if (creation.style & WS_POPUP)
                s_records.push_back({creation.hwndParent, creation.x, creation.y, creation.cx, creation.cy});
        }
        // Windows ignores the hook handle argument, so null is fine; the call keeps the other
        // hooks in the chain working.
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static std::vector<Record> s_records;
    HHOOK m_hook;
};
std::vector<PopupCreationRecords::Record> PopupCreationRecords::s_records;

void ExpectCentredOnOwner(const PopupCreationRecords::Record& popup)
{
    // Uses the popup's own recorded size, as the system chooses how large a message box is.
    const POINT centred = GUI::CenteredPosition(kOwnerRect, popup.cx, popup.cy);
    EXPECT_EQ(centred.x, popup.x);
    EXPECT_EQ(centred.y, popup.y);
}

TEST_F(MessageBoxes, CentringPlacesTheBoxInItsCreationRecordOverTheMiddleOfItsOwner)
{
    GUI::s_centerMessageBoxes = true;
    // Must come before ShowMessageBox: a recorder installed after the centring hook would run
    // first and note the position before it was changed.
    const PopupCreationRecords records;
    ASSERT_TRUE(records.IsRecording());
    TestSupport::AnswerMessageBoxesDuring(
        [&] { GUI::ShowMessageBox(&m_owner.Wnd(), L"centred", L"caption", MB_OK); });
    ASSERT_EQ(1u, records.Popups().size());
    EXPECT_EQ(m_owner.Get(), records.Popups()[0].parent);
    ExpectCentredOnOwner(records.Popups()[0]);
}

TEST_F(MessageBoxes, CentredBoxOpensOverTheMiddleOfItsOwner)
{
    // The test above reads the creation record and not the window's final place, so centring stays
    // covered under Wine.
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << TestSupport::kWineCbtCreatePositionGap;
    GUI::s_centerMessageBoxes = true;
    const auto boxes = TestSupport::AnswerMessageBoxesDuring(
        [&] { GUI::ShowMessageBox(&m_owner.Wnd(), L"centred", L"caption", MB_OK); });
    ASSERT_EQ(1u, boxes.size());
    const RECT& box = boxes[0].windowRect;
    const POINT expected = GUI::CenteredPosition(kOwnerRect, box.right - box.left, box.bottom - box.top);
    EXPECT_EQ(expected.x, box.left);
    EXPECT_EQ(expected.y, box.top);
}

// While a box is open, a timer creates a popup owned by the box's owner at (0, 0), then
// closes the box: shows what the hook does to the other windows the thread creates.
class PopupWhileTheBoxIsOpen {
public:
    static void ShowBox(HWND owner)
    {
        // Kept in a static because the timer callback has no parameter for it. The timer is
        // started before the box, whose modal loop then delivers the ticks.
        s_owner = owner;
        ::SetTimer(nullptr, 0, 10, &CreatePopupAndCloseTheBox);
        GUI::ShowMessageBox(CWnd::FromHandle(owner), L"text", kCaption, MB_OK);
    }

    // The window is gone again when this returns; its creation record is what the tests look at.
    static void CreatePopup(HWND owner) { const TestWindow popup(L"STATIC", WS_POPUP, {0, 0, 100, 60}, owner); }

private:
    static void CALLBACK CreatePopupAndCloseTheBox(HWND, UINT, UINT_PTR timer, DWORD)
    {
        // Only this thread's box: tests of other processes show boxes with the same caption.
        const HWND box = ThisThreadsBox();
        if (!box)
            return;  // not made yet; the next tick looks again
        ::KillTimer(nullptr, timer);
        // The timer is stopped by now, so further ticks cannot add a second popup to the records.
        CreatePopup(s_owner);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }

    static HWND ThisThreadsBox()
    {
        // Stays null while no window of the thread has the caption, which tells the timer to wait.
        HWND box = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), &KeepIfTheBox, reinterpret_cast<LPARAM>(&box));
        return box;
    }

    static BOOL CALLBACK KeepIfTheBox(HWND window, LPARAM found)
    {
        wchar_t caption[64] = {};
        ::GetWindowTextW(window, caption, 64);
        if (std::wcscmp(caption, kCaption) != 0)
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }

    static constexpr const wchar_t* kCaption = L"box with a timer";
    static HWND s_owner;
};
HWND PopupWhileTheBoxIsOpen::s_owner;

TEST_F(MessageBoxes, CentringMovesTheThreadsPopupsOnlyWhileTheBoxIsOpen)
{
    GUI::s_centerMessageBoxes = true;
    const PopupCreationRecords records;
    PopupWhileTheBoxIsOpen::ShowBox(m_owner.Get());
    PopupWhileTheBoxIsOpen::CreatePopup(m_owner.Get());
    // The box, the popup made while it was open, the popup made after it.
    ASSERT_EQ(3u, records.Popups().size());
    // It asked for (0, 0), so being centred shows that the hook also moves other popups while the
    // box is open.
    ExpectCentredOnOwner(records.Popups()[1]);
    EXPECT_EQ(0, records.Popups()[2].x);
    EXPECT_EQ(0, records.Popups()[2].y);
}

TEST_F(MessageBoxes, WithoutCentringPopupsKeepTheirPosition)
{
    const PopupCreationRecords records;
    PopupWhileTheBoxIsOpen::ShowBox(m_owner.Get());
    // Centring is off here, so the box and the popup made during it are the two records.
    ASSERT_EQ(2u, records.Popups().size());
    EXPECT_EQ(0, records.Popups()[1].x);
    EXPECT_EQ(0, records.Popups()[1].y);
}

struct PositionCase {
    const char* name;
    RECT parent;
    int cx;
    int cy;
    POINT expected;
};

// The parent's edge sum and the box size are halved separately: (0 + 100) / 2 - 41 / 2 = 50 - 20 =
// 30, while half the difference of 59 would give 29. For the large box, (10 + 30) / 2 - 100 / 2 =
// -30.
const PositionCase kPositionCases[] = {
    {"even sizes", {0, 0, 100, 50}, 40, 20, {30, 15}},
    {"an odd box size loses its half pixel", {0, 0, 100, 50}, 41, 21, {30, 15}},
    {"an odd parent sum truncates toward zero", {-101, -51, 0, 0}, 0, 0, {-50, -25}},
    {"a box larger than its parent overhangs both sides", {10, 10, 30, 30}, 100, 60, {-30, -10}},
};

TEST(MessageBoxPosition, CenteredPositionHalvesWithTruncation)
{
    for (const PositionCase& row : kPositionCases) {
        SCOPED_TRACE(row.name);
        const POINT position = GUI::CenteredPosition(row.parent, row.cx, row.cy);
        EXPECT_EQ(row.expected.x, position.x);
        EXPECT_EQ(row.expected.y, position.y);
    }
}

TEST(MessageBoxPosition, OnlyPopupOrDialogFramedWindowsWithAReadableParentAreMoved)
{
    const TestWindow parent(L"STATIC", WS_POPUP, kOwnerRect);
    // A handle that is not null but no longer names a window, so reading its rectangle fails.
    const HWND gone = DestroyedWindowHandle();
    struct CreationCase {
        const char* name;
        LONG style;
        HWND parent;
        bool moved;
    };
    const CreationCase cases[] = {
        {"a popup", static_cast<LONG>(WS_POPUP), parent.Get(), true},
        {"a dialog frame alone", WS_DLGFRAME, parent.Get(), true},
        {"a captioned overlapped window, whose caption holds the dialog frame", WS_OVERLAPPEDWINDOW, parent.Get(),
         true},
        {"a child", WS_CHILD | WS_BORDER, parent.Get(), false},
        {"a plain overlapped window", WS_OVERLAPPED, parent.Get(), false},
        {"a popup without parent", static_cast<LONG>(WS_POPUP), nullptr, false},
        {"a popup whose parent is gone", static_cast<LONG>(WS_POPUP), gone, false},
    };
    // For the owner (40, 30, 440, 330) this is x = 480 / 2 - 50 = 190 and y = 360 / 2 - 30 = 150.
    const POINT centred = GUI::CenteredPosition(kOwnerRect, 100, 60);
    for (const CreationCase& row : cases) {
        SCOPED_TRACE(row.name);
        CREATESTRUCTW creation = {};
        creation.style = row.style;
        creation.hwndParent = row.parent;
        // Differs from the centred position, so an untouched record is told apart from a moved
        // one.
        creation.x = 7;
        creation.y = 9;
        creation.cx = 100;
        creation.cy = 60;
        GUI::CenterCreationOnParent(creation);
        EXPECT_EQ(row.moved ? centred.x : 7, creation.x);
        EXPECT_EQ(row.moved ? centred.y : 9, creation.y);
    }
}

}  // namespace
