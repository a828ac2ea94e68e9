// The dialog base with real windows of the anchored test template, each driven from a
// timer inside its own modal loop; its theme calls are watched through this program's
// imports.
#include "AnchoredDialog.h"
#include "MemoryCanvas.h"
#include "TestWindow.h"
#include "ThemeCalls.h"
#include "WindowRects.h"

#include "base/ScopeExit.h"
#include "classlib/CDC.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/RunProtectedFailsTests.h"
#include "support/gui/RectExpectations.h"

#include <gtest/gtest.h>

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Gives the rectangle relative to the dialog, so that positions taken before and after a resize
// can be compared edge by edge.
RECT ControlRect(const AnchoredDialog& dialog, int id)
{
    return RectInParent(::GetDlgItem(dialog.m_hWnd, id));
}

// The dialogs' messages run under the guarded call; a report means a handler failed.
class SizingDialogTest : public testing::Test {
protected:
    // Built with the fixture, which gtest makes anew for each test, so it is in place before the
    // test body runs and goes after it.
    TestSupport::RunProtectedFailsTests m_guardedCalls{L"Software\\VantrelTests\\SizingDialog"};
};

// Runs the dialog, calling `step` once it shows, and ends it with IDOK afterwards.
INT_PTR RunWithStep(AnchoredDialog& dialog, const AnchoredDialog::Action& step)
{
    // Takes the place of any onStep set earlier. IDOK comes only after the step has returned, so
    // callers check for it to learn that the step ran and that nothing else ended the dialog
    // first.
    dialog.onStep = [step](AnchoredDialog& d) {
        step(d);
        d.EndDialog(IDOK);
    };
    return dialog.DoModal();
}

bool Contains(const std::vector<HWND>& windows, HWND window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// A point of the dialog's client area that no control covers.
const POINT kOpenCorner = {2, 2};

// The colour of `point` in `window` after the whole client area was painted again.
COLORREF RepaintedPixel(HWND window, POINT point)
{
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
    // UpdateWindow sends WM_PAINT directly and returns when it is handled, so the pixel read below
    // is from the new painting and not from an earlier one.
    HDC dc = ::GetDC(window);
    const COLORREF pixel = ::GetPixel(dc, point.x, point.y);
    ::ReleaseDC(window, dc);
    return pixel;
}

TEST_F(SizingDialogTest, ControlsFollowTheEdgesTheyAreAnchoredTo)
{
    struct Placement {
        RECT prompt, ok, cancel, details, group, check, half;
        RECT client;
    };
    // Must be called while the dialog's window exists, hence from inside a step; the results are
    // kept outside the dialog and compared after it has closed.
    auto placement = [](AnchoredDialog& d) {
        return Placement{ControlRect(d, IDC_PROMPT),        ControlRect(d, IDOK),
                         ControlRect(d, IDCANCEL),          ControlRect(d, IDC_DETAILS),
                         ControlRect(d, IDC_OPTIONS_GROUP), ControlRect(d, IDC_SEND_CHECK),
                         ControlRect(d, IDC_HALF_BUTTON),   ClientRect(d.m_hWnd)};
    };
    Placement before = {};
    Placement after = {};
    AnchoredDialog dialog;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  before = placement(d);
                  d.GrowWindow(160, 90);
                  after = placement(d);
              }));
    // The expected moves come from the client area, which is what the controls are laid out in.
    // The two assertions below confirm that growing the window by 160 x 90 grew the client area by
    // the same amount, as the frame keeps its size.
    const int dx = Width(after.client) - Width(before.client);
    const int dy = Height(after.client) - Height(before.client);
    ASSERT_EQ(160, dx);
    ASSERT_EQ(90, dy);

    // Shifts each edge by its own amount. With dx = 160, a control held to the right and top gets
    // (160, 0, 160, 0) and moves without changing size, while one stretched in width gets 0 for
    // left and 160 for right.
    auto moved = [](RECT r, int left, int top, int right, int bottom) {
        return RECT{r.left + left, r.top + top, r.right + right, r.bottom + bottom};
    };
    EXPECT_EQ(before.prompt, after.prompt) << "unanchored prompt stays";
    EXPECT_EQ(moved(before.ok, dx, 0, dx, 0), after.ok) << "right|top button moves right";
    EXPECT_EQ(moved(before.cancel, dx, 0, dx, 0), after.cancel) << "second right|top button moves right";
    EXPECT_EQ(moved(before.details, 0, 0, dx, dy), after.details) << "details stretch both ways";
    EXPECT_EQ(moved(before.group, 0, dy, dx, dy), after.group) << "group stretches and moves down";
    EXPECT_EQ(moved(before.check, 0, dy, 0, dy), after.check) << "left|bottom check box moves down";
    // The left edge keeps its share of the width, measured from the right.
    const int share = (before.client.right - before.half.left) * 100 / Width(before.client);
    // Both divisions drop the remainder, and the exact comparison relies on that. With a client
    // area growing from 400 to 560 and a left edge at 130, the share is 270 * 100 / 400 = 67, and
    // the new left edge is 33 * 560 / 100 = 184.
    const int left = (100 - share) * Width(after.client) / 100;
    // Only the left edge follows the share. The right edge is set from the old width, so the
    // button keeps its size, and dy moves it down with the bottom.
    EXPECT_EQ((RECT{left, before.half.top + dy, left + Width(before.half), before.half.bottom + dy}), after.half)
        << "share-of-width button";
}

TEST_F(SizingDialogTest, TrackingSizesApplyOnlyTheirNonZeroComponents)
{
    struct Row {
        const char* name;
        POINT minSize, maxSize;
        POINT expectedMin, expectedMax;
    };
    // Four different numbers stand in for the system's limits, so that a mix-up of width with
    // height or of minimum with maximum shows in the result.
    const POINT systemMin = {11, 12};
    const POINT systemMax = {3001, 3002};
    // A zero component leaves the system's number in place. A minimum of {250, 0} over {11, 12}
    // therefore gives {250, 12}: the width is replaced and the height stays.
    const Row rows[] = {
        {"nothing set", {0, 0}, {0, 0}, systemMin, systemMax},
        {"minimum width only", {300, 0}, {0, 0}, {300, 12}, systemMax},
        {"minimum height only", {0, 200}, {0, 0}, {11, 200}, systemMax},
        {"maximum both", {0, 0}, {900, 700}, systemMin, {900, 700}},
        {"maximum height, minimum width", {250, 0}, {0, 640}, {250, 12}, {3001, 640}},
    };
    for (const Row& row : rows) {
        AnchoredDialog dialog;
        MINMAXINFO info = {};
        ASSERT_EQ(IDOK, RunWithStep(dialog,
                                    [&](AnchoredDialog& d) {
                                        d.m_minTrackSize = row.minSize;
                                        d.m_maxTrackSize = row.maxSize;
                                        // Filled in before the message goes out, as Windows does
                                        // for WM_GETMINMAXINFO, so the handler has limits to keep
                                        // or replace.
                                        info.ptMinTrackSize = systemMin;
                                        info.ptMaxTrackSize = systemMax;
                                        // The message is sent, not posted, so the handler has
                                        // changed info by the time the call returns.
                                        d.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
                                    }))
            << row.name;
        EXPECT_EQ(row.expectedMin.x, info.ptMinTrackSize.x) << row.name;
        EXPECT_EQ(row.expectedMin.y, info.ptMinTrackSize.y) << row.name;
        EXPECT_EQ(row.expectedMax.x, info.ptMaxTrackSize.x) << row.name;
        EXPECT_EQ(row.expectedMax.y, info.ptMaxTrackSize.y) << row.name;
    }
}

// The dialog's own background draws, counted while `action` runs.
int OwnBackgroundDrawsDuring(AnchoredDialog& dialog, const std::function<void()>& action)
{
    // Draws recorded before the action, such as those from showing the dialog, must not be
    // counted.
    dialog.backgroundDrawnFor.clear();
    action();
    int count = 0;
    // A null entry stands for the dialog's own client area; entries for controls are left out of
    // the count.
    for (HWND child : dialog.backgroundDrawnFor)
        count += child == nullptr;
    return count;
}

TEST_F(SizingDialogTest, PaintDrawsTheBackgroundOnlyForANonEmptyUpdateRectangle)
{
    // No count can be -1, so a measurement that was skipped cannot pass for zero draws.
    int emptyPaint = -1;
    int realPaint = -1;
    int erase = -1;
    LRESULT eraseResult = 0;
    const COLORREF kMarker = RGB(12, 200, 34);
    COLORREF afterErase = CLR_INVALID;
    COLORREF painted = CLR_INVALID;
    AnchoredDialog dialog;
    dialog.m_backgroundColor = COLOR_HIGHLIGHT;  // unlike anything else on the dialog
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  ::UpdateWindow(d.m_hWnd);
                  ::ValidateRect(d.m_hWnd, nullptr);
                  // UpdateWindow and ValidateRect have just emptied the update region, so this
                  // WM_PAINT, sent by hand, finds nothing to paint.
                  emptyPaint = OwnBackgroundDrawsDuring(d, [&] { d.SendMessage(WM_PAINT); });
                  // A marker in the corner survives an erase: erasing does no work.
                  HDC screen = ::GetDC(d.m_hWnd);
                  ::SetPixel(screen, 1, 1, kMarker);
                  // The screen DC is passed as the system would pass it. Answering TRUE tells
                  // Windows that the erase is dealt with, although nothing is drawn until
                  // WM_PAINT.
                  erase = OwnBackgroundDrawsDuring(
                      d, [&] { eraseResult = d.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(screen)); });
                  afterErase = ::GetPixel(screen, 1, 1);
                  ::ReleaseDC(d.m_hWnd, screen);
                  // Covers the pixels 0 to 3 in both directions, so the marker at (1, 1) lies
                  // inside and has to be painted over.
                  const RECT corner = {0, 0, 4, 4};
                  realPaint = OwnBackgroundDrawsDuring(d, [&] {
                      ::InvalidateRect(d.m_hWnd, &corner, FALSE);
                      ::UpdateWindow(d.m_hWnd);
                  });
                  // Reads the spot where the marker was. Finding the highlight colour there shows
                  // that the draw counted above really reached the screen.
                  HDC dc = ::GetDC(d.m_hWnd);
                  painted = ::GetPixel(dc, 1, 1);
                  ::ReleaseDC(d.m_hWnd, dc);
              }));
    EXPECT_EQ(0, emptyPaint);
    EXPECT_EQ(0, erase);
    EXPECT_EQ(TRUE, eraseResult);
    EXPECT_EQ(kMarker, afterErase);
    EXPECT_EQ(1, realPaint);
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), painted);
}

TEST_F(SizingDialogTest, PrintClientPaintsTheBackgroundOnlyWhenTheClientAreaIsAsked)
{
    int withClientFlag = -1;
    int withoutClientFlag = -1;
    COLORREF printed = CLR_INVALID;
    AnchoredDialog dialog;
    dialog.m_backgroundColor = COLOR_HIGHLIGHT;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  HDC screen = ::GetDC(d.m_hWnd);
                  HDC memory = ::CreateCompatibleDC(screen);
                  // Made from the screen DC, not from the memory one: a new memory DC holds a
                  // monochrome bitmap, and a bitmap compatible with it would have no colours to
                  // check.
                  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 8, 8);
                  ::ReleaseDC(d.m_hWnd, screen);
                  // The old bitmap is kept so it can be selected back, because a bitmap cannot be
                  // deleted while a DC still holds it.
                  HGDIOBJ displaced = ::SelectObject(memory, bitmap);
                  // PRF_NONCLIENT asks for the frame only, so the background must not be drawn.
                  // The second request differs just in its flag, which pins the difference on
                  // PRF_CLIENT.
                  withoutClientFlag = OwnBackgroundDrawsDuring(
                      d, [&] { d.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT); });
                  withClientFlag = OwnBackgroundDrawsDuring(
                      d, [&] { d.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT); });
                  printed = ::GetPixel(memory, 2, 2);
                  ::SelectObject(memory, displaced);
                  ::DeleteObject(bitmap);
                  ::DeleteDC(memory);
              }));
    EXPECT_EQ(0, withoutClientFlag);
    EXPECT_EQ(1, withClientFlag);
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), printed);
}

TEST_F(SizingDialogTest, GradientBackgroundRunsFromTheTopColourToTheBottomColour)
{
    COLORREF top = CLR_INVALID;
    COLORREF bottom = CLR_INVALID;
    AnchoredDialog dialog;
    dialog.m_gradient = true;
    // Blue and yellow are opposite in all three channels, so red and green run from 0 to 255 while
    // blue runs from 255 to 0, and a channel that is swapped or left out shows at one end.
    dialog.m_gradientTop = RGB(0, 0, 255);
    dialog.m_gradientBottom = RGB(255, 255, 0);
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  ::InvalidateRect(d.m_hWnd, nullptr, FALSE);
                  ::UpdateWindow(d.m_hWnd);
                  const RECT client = ClientRect(d.m_hWnd);
                  HDC dc = ::GetDC(d.m_hWnd);
                  top = ::GetPixel(dc, 2, 0);
                  // The bottom edge of a client rectangle lies just outside it, so the last row is
                  // bottom - 1.
                  bottom = ::GetPixel(dc, 2, client.bottom - 1);
                  ::ReleaseDC(d.m_hWnd, dc);
              }));
    EXPECT_EQ(RGB(0, 0, 255), top);
    // The last row is within one step of the bottom colour.
    EXPECT_GE(GetRValue(bottom), 250);
    // The limits leave room for a last row that stops just short of the end colour. In a client
    // area of 200 rows it lies 199/200 of the way down, which gives about 254 of 255.
    EXPECT_GE(GetGValue(bottom), 250);
    EXPECT_LE(GetBValue(bottom), 5);
}

// What a static control's colour message did, with the DC the control would paint with.
struct ColourAnswer {
    // The defaults are answers no handler gives on purpose: no brush, no valid colour, and a mode
    // that is neither OPAQUE nor TRANSPARENT.
    HBRUSH brush = nullptr;
    COLORREF brushColor = CLR_INVALID;
    int backgroundMode = 0;
    bool backgroundDrawn = false;
};

// Sends the colour message by hand, as the control does before it paints, and records the returned
// brush, the mode left on the DC and whether the dialog painted under the control. It needs a live
// window, so tests call it from a step.
ColourAnswer AskForStaticColours(AnchoredDialog& dialog, HWND control)
{
    // The mode is set to OPAQUE first, so that TRANSPARENT afterwards can only come from the
    // handler.
    HDC dc = ::GetDC(control);
    ::SetBkMode(dc, OPAQUE);
    dialog.backgroundDrawnFor.clear();
    ColourAnswer answer;
    answer.brush = reinterpret_cast<HBRUSH>(
        dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // Read before the DC is released, since a released DC may no longer be used.
    answer.backgroundMode = ::GetBkMode(dc);
    ::ReleaseDC(control, dc);
    LOGBRUSH logBrush = {};
    // GetObjectW returns the number of bytes it stored. For a missing brush that is 0, and the
    // colour stays CLR_INVALID.
    if (::GetObjectW(answer.brush, sizeof logBrush, &logBrush) == sizeof logBrush)
        answer.brushColor = logBrush.lbColor;
    // Looks for this very control: a draw for the dialog itself or for another child does not
    // count.
    for (HWND child : dialog.backgroundDrawnFor)
        answer.backgroundDrawn = answer.backgroundDrawn || child == control;
    return answer;
}

TEST_F(SizingDialogTest, StaticControlsGetTheBackgroundBrushAndOnlyButtonsWithAStyleGetTheBackgroundPainted)
{
    struct Row {
        const char* name;
        int id;
        bool backgroundDrawn;
    };
    // Static text is not a button, and a plain push button has BS_PUSHBUTTON, which is 0. The
    // group box and the check box are buttons with a non-zero type, and these get the background
    // painted under them.
    const Row rows[] = {
        {"plain static text", IDC_PROMPT, false},
        {"group box", IDC_OPTIONS_GROUP, true},
        {"check box", IDC_SEND_CHECK, true},
        {"push button (style 0)", IDC_HALF_BUTTON, false},
    };
    for (const Row& row : rows) {
        ColourAnswer answer;
        AnchoredDialog dialog;
        ASSERT_EQ(IDOK, RunWithStep(dialog,
                                    [&](AnchoredDialog& d) {
                                        answer = AskForStaticColours(d, ::GetDlgItem(d.m_hWnd, row.id));
                                    }))
            << row.name;
        // No colour was set on the dialog, so this is the default one. It is asked for in every
        // row, including those where nothing is painted under the control.
        EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), answer.brushColor) << row.name;
        EXPECT_EQ(TRANSPARENT, answer.backgroundMode) << row.name;
        EXPECT_EQ(row.backgroundDrawn, answer.backgroundDrawn) << row.name;
    }
}

TEST_F(SizingDialogTest, BackgroundBrushIsMadeAgainOnlyWhenItsColourChanges)
{
    ColourAnswer first, second, recoloured;
    AnchoredDialog dialog;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  const HWND prompt = ::GetDlgItem(d.m_hWnd, IDC_PROMPT);
                  first = AskForStaticColours(d, prompt);
                  second = AskForStaticColours(d, prompt);
                  d.m_backgroundColor = COLOR_HIGHLIGHT;
                  // Asked again without reopening the dialog, so the change must be noticed when
                  // the message arrives.
                  recoloured = AskForStaticColours(d, prompt);
              }));
    // Equal handles show that the brush was kept. The recoloured one is checked by colour only,
    // because GDI may hand out the value of a deleted handle again.
    EXPECT_EQ(first.brush, second.brush);
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), second.brushColor);
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), recoloured.brushColor);
}

TEST_F(SizingDialogTest, ThemedOrGradientDialogPaintsUnderEveryStaticAndGivesNoBrush)
{
    ColourAnswer answer;
    AnchoredDialog dialog;
    // The gradient alone is enough to choose this path, so the test does not depend on the system
    // having a theme.
    dialog.m_gradient = true;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  answer = AskForStaticColours(d, ::GetDlgItem(d.m_hWnd, IDC_PROMPT));
              }));
    // A null brush paints nothing, so the control does not cover the background just drawn under
    // it. It is a stock object, so the handles can be compared directly.
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), answer.brush);
    EXPECT_TRUE(answer.backgroundDrawn);
    EXPECT_EQ(TRANSPARENT, answer.backgroundMode);
}

TEST_F(SizingDialogTest, DestroyedWindowEndsDoModalWithAbort)
{
    AnchoredDialog dialog;
    // Set directly, not through RunWithStep, because EndDialog must not be called: the modal loop
    // has to notice by itself that its window is gone.
    dialog.onStep = [](AnchoredDialog& d) { d.DestroyWindow(); };
    EXPECT_EQ(IDABORT, dialog.DoModal());
}

TEST_F(SizingDialogTest, SizeGripSitsAtTheBottomAndFollowsIt)
{
    RECT clientAfter = {};
    RECT gripAfter = {};
    HWND grip = nullptr;
    AnchoredDialog dialog;
    dialog.m_sizeGrip = true;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  // The grip is found by its status bar class among the dialog's direct children,
                  // before the resize, so the rectangle read later belongs to the same window.
                  grip = ::FindWindowExW(d.m_hWnd, nullptr, L"msctls_statusbar32", nullptr);
                  d.GrowWindow(70, 40);
                  clientAfter = ClientRect(d.m_hWnd);
                  // Measured after the growth. A grip that stayed where it was created would now
                  // end 40 above the bottom and 70 short of the right edge.
                  gripAfter = RectInParent(grip);
              }));
    ASSERT_NE(nullptr, grip);
    EXPECT_EQ(clientAfter.bottom, gripAfter.bottom);
    EXPECT_EQ(clientAfter.right, gripAfter.right);
    EXPECT_EQ(nullptr, dialog.m_gripCtrl.m_hWnd) << "the grip went with the dialog";
}

// The thread's Ctrl key state while it lives.
class ControlKeyState {
public:
    // Saves the state of all 256 keys, then changes Ctrl alone. The state belongs to the calling
    // thread, so this must be made on the thread that runs the dialog.
    explicit ControlKeyState(bool down)
    {
        ::GetKeyboardState(m_saved);
        BYTE state[256];
        ::GetKeyboardState(state);
        // The high bit of a key's byte means that it is down.
        state[VK_CONTROL] = down ? 0x80 : 0;
        ::SetKeyboardState(state);
    }
    ~ControlKeyState() { ::SetKeyboardState(m_saved); }
    // A copy would put the saved state back a second time, possibly over a later change.
    ControlKeyState(const ControlKeyState&) = delete;
    ControlKeyState& operator=(const ControlKeyState&) = delete;

private:
    BYTE m_saved[256] = {};
};

TEST_F(SizingDialogTest, AcceleratorKeysBecomeCommandsAndOtherKeysReachTheControls)
{
    const WORD kCommand = 2001;
    struct Row {
        const char* name;
        bool controlDown;
        bool commandExpected;
    };
    const Row rows[] = {
        {"Ctrl+D is the accelerator", true, true},
        {"D alone is typed", false, false},
    };
    for (const Row& row : rows) {
        // With FVIRTKEY the key is a virtual-key code, not a character, and FCONTROL asks for Ctrl
        // to be down as well. This is why the same D key is a command in one row and typing in the
        // other.
        ACCEL entry = {FCONTROL | FVIRTKEY, 'D', kCommand};
        HACCEL table = ::CreateAcceleratorTableW(&entry, 1);
        ASSERT_NE(nullptr, table);
        AnchoredDialog dialog;
        dialog.m_accelerators = table;
        // Lives outside the step on purpose. The posted key is handled only after the step has
        // returned, and Ctrl must still look pressed then.
        std::unique_ptr<ControlKeyState> keys;
        dialog.onStep = [&](AnchoredDialog& d) {
            keys = std::make_unique<ControlKeyState>(row.controlDown);
            const HWND details = ::GetDlgItem(d.m_hWnd, IDC_DETAILS);
            ::PostMessageW(details, WM_KEYDOWN, 'D', 1);
            // Posted behind the key, so the loop handles the key first and closes the dialog
            // afterwards. Ending the dialog in the step itself could close it before the key was
            // looked at.
            d.PostMessage(WM_COMMAND, IDOK);
        };
        EXPECT_EQ(IDOK, dialog.DoModal()) << row.name;
        // The key state is put back before the next row makes its own, which would otherwise save
        // the changed state as the one to restore.
        keys.reset();
        ::DestroyAcceleratorTable(table);
        // Searches the list instead of comparing it whole, as the IDOK that closes the dialog is a
        // command too.
        const bool commandSeen = std::find(dialog.commands.begin(), dialog.commands.end(), kCommand) !=
                                 dialog.commands.end();
        EXPECT_EQ(row.commandExpected, commandSeen) << row.name;
    }
}

// A modal runner that notes the owner each loop starts with.
class OwnerRecordingRunner {
public:
    // The installed runner holds a pointer to this object, so the object must stay in place until
    // the destructor removes the runner. It notes the owner and then runs the loop unchanged,
    // handing its result back.
    OwnerRecordingRunner()
    {
        GUI::SizingDialog::s_modalRunner = [this](CWnd** owner, const std::function<INT_PTR()>& runLoop) {
            owners.push_back(*owner);
            return runLoop();
        };
    }
    // Sets the shared runner to none rather than to an earlier one, so two of these must not
    // overlap.
    ~OwnerRecordingRunner() { GUI::SizingDialog::s_modalRunner = nullptr; }
    OwnerRecordingRunner(const OwnerRecordingRunner&) = delete;
    OwnerRecordingRunner& operator=(const OwnerRecordingRunner&) = delete;

    std::vector<CWnd*> owners;
};

// The start of the expected text, up to the template id 4321 that the tests ask for. It is
// compared as a beginning, so the message may go on after it.
const std::string kCreationFailure =
    "Failed to create a window (3). This problem may occur if you have too many applications and windows open, "
    "causing the system window limit to be reached.(modal dialog id = 4321)";

TEST_F(SizingDialogTest, MissingTemplateIsTriedOnceMoreWithoutOwnerThenThrows)
{
    CWnd owner;
    // A real window is needed to tell the two attempts apart: the first must be given this owner
    // and the second none. It is created without WS_VISIBLE and so stays hidden.
    ASSERT_TRUE(owner.Attach(
        ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr)));
    OwnerRecordingRunner runner;
    AnchoredDialog dialog(4321, &owner, true);
    // The HRESULT must be that of the failed resource lookup, so the original error has to survive
    // the second attempt and the wrapping in an exception.
    EXPECT_TRUE(TestSupport::Throws<Util::Win32Exception>(
        [&] { dialog.DoModal(); },
        TestSupport::ExpectedExceptionText(kCreationFailure, TestSupport::ExpectedExceptionText::Extent::Start)
            .WithHResult(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND))));
    // Stops the test on a wrong count, since the next two lines index the list.
    ASSERT_EQ(2u, runner.owners.size());
    EXPECT_EQ(&owner, runner.owners[0]);
    EXPECT_EQ(nullptr, runner.owners[1]);
    owner.DestroyWindow();
}

TEST_F(SizingDialogTest, MissingTemplateWithoutRetryThrowsAfterOneAttempt)
{
    OwnerRecordingRunner runner;
    // The same missing template with the retry switched off: the failure must come straight from
    // the first attempt.
    AnchoredDialog dialog(4321, nullptr, false);
    EXPECT_TRUE(TestSupport::Throws<Util::Win32Exception>(
        [&] { dialog.DoModal(); },
        TestSupport::ExpectedExceptionText(kCreationFailure, TestSupport::ExpectedExceptionText::Extent::Start)));
    EXPECT_EQ(1u, runner.owners.size());
}

TEST_F(SizingDialogTest, ModalRunnerResultIsTheModalResult)
{
    OwnerRecordingRunner runner;
    AnchoredDialog dialog;
    // Ends with IDCANCEL, not the IDOK that most tests use, so that a fixed result would be
    // noticed.
    dialog.onStep = [](AnchoredDialog& d) { d.EndDialog(IDCANCEL); };
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(1u, runner.owners.size());
}

// Themes ------------------------------------------------------------------------------

// The colour the system's theme paints at `point` for `part` of `themeClass` over
// `window`'s client area, drawn off-screen.
COLORREF ThemePartPixel(HWND window, const wchar_t* themeClass, int part, POINT point)
{
    // The part is drawn over a canvas as large as the client area, because a theme part may be
    // stretched to its rectangle and one pixel can then depend on the whole size.
    const RECT client = ClientRect(window);
    MemoryCanvas canvas(Width(client), Height(client), RGB(1, 2, 3));
    const HTHEME theme = ::OpenThemeData(window, themeClass);
    // Also the answer when the visual style lacks the class, so the caller has to rule out
    // CLR_INVALID before it compares colours.
    if (!theme)
        return CLR_INVALID;
    ::DrawThemeBackground(theme, canvas.Dc(), part, 0, &client, nullptr);
    ::CloseThemeData(theme);
    return canvas.Pixel(point.x, point.y);
}

TEST_F(SizingDialogTest, ThemedDialogPaintsTheThemePartUnderItselfAndItsStatics)
{
    if (!::IsThemeActive())
        GTEST_SKIP() << "visual styles are off on this system: no theme to paint with";
    COLORREF painted = CLR_INVALID;
    COLORREF themePart = CLR_INVALID;
    ColourAnswer prompt;
    AnchoredDialog dialog;
    dialog.m_backgroundColor = COLOR_HIGHLIGHT;  // what it would paint without the theme
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  d.SetTheme(L"WINDOW", WP_DIALOG);
                  // Both pixels are taken at the same point, one from the screen and one from a
                  // separate drawing of the part, so no theme colour has to be written into the
                  // test.
                  painted = RepaintedPixel(d.m_hWnd, kOpenCorner);
                  themePart = ThemePartPixel(d.m_hWnd, L"WINDOW", WP_DIALOG, kOpenCorner);
                  prompt = AskForStaticColours(d, ::GetDlgItem(d.m_hWnd, IDC_PROMPT));
              }));
    ASSERT_NE(CLR_INVALID, themePart) << "the visual style has no WINDOW class";
    // Rules out the plain background colour, which the dialog would have shown had it ignored the
    // theme.
    EXPECT_NE(::GetSysColor(COLOR_HIGHLIGHT), painted);
    EXPECT_EQ(themePart, painted);
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), prompt.brush);
    EXPECT_TRUE(prompt.backgroundDrawn);
    EXPECT_EQ(TRANSPARENT, prompt.backgroundMode);
}

TEST_F(SizingDialogTest, SetThemeHoldsOneThemeAtATimeAndOpensItAgainWhenTheSystemsThemeChanges)
{
    if (!::IsThemeActive())
        GTEST_SKIP() << "visual styles are off on this system: no theme to open";
    struct Step {
        const char* name;
        const wchar_t* themeClass;  // null: WM_THEMECHANGED arrives instead
        const wchar_t* opened;      // null: nothing is opened
        int held;
    };
    // The steps run in order on one dialog, each starting from the theme the step before it left.
    // The change of the system's theme, for example, must open BUTTON again because BUTTON was set
    // last.
    const Step steps[] = {
        {"a first class is opened", L"WINDOW", L"WINDOW", 1},
        {"another class takes its place", L"BUTTON", L"BUTTON", 1},
        {"a change of the system's theme opens the class again", nullptr, L"BUTTON", 1},
        {"no class closes the theme", L"", nullptr, 0},
        {"a class again, left open for the dialog to close", L"WINDOW", L"WINDOW", 1},
    };
    struct Seen {
        std::vector<ThemeCalls::Opening> openings;
        int held;
    };
    std::vector<Seen> seen;
    HWND dialogWindow = nullptr;
    // Declared outside the dialog's block so that it is still watching when the dialog is
    // destroyed and closes its last theme.
    ThemeCalls calls(ThemeCalls::VisualStyles::AsTheSystemHasThem);
    {
        AnchoredDialog dialog;
        ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                      dialogWindow = d.m_hWnd;
                      for (const Step& step : steps) {
                          // Marks where the list of openings stood, so that the slice taken below
                          // holds only what this step opened.
                          const size_t before = calls.Openings().size();
                          // A null class and an empty one differ here: null sends WM_THEMECHANGED,
                          // while the empty string goes to SetTheme and closes the theme.
                          if (step.themeClass)
                              d.SetTheme(step.themeClass, 1);  // the part plays no role in what is opened
                          else
                              d.SendMessage(WM_THEMECHANGED);
                          seen.push_back({{calls.Openings().begin() + before, calls.Openings().end()}, calls.Held()});
                      }
                  }));
    }
    // Each step adds one entry, so a shorter list means that the steps broke off and the pairing
    // by index below would not hold.
    ASSERT_EQ(std::size(steps), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(step.held, seen[i].held) << step.name;
        if (!step.opened) {
            EXPECT_TRUE(seen[i].openings.empty()) << step.name;
            continue;
        }
        // Exactly one opening: a second would be needless work, and the held count checked above
        // shows that the theme before it was closed.
        ASSERT_EQ(1u, seen[i].openings.size()) << step.name;
        EXPECT_EQ(dialogWindow, seen[i].openings[0].window) << step.name;
        EXPECT_EQ(step.opened, seen[i].openings[0].themeClass) << step.name;
        EXPECT_NE(nullptr, seen[i].openings[0].theme) << step.name;
    }
    EXPECT_EQ(0, calls.Held()) << "the theme held at the end goes with the dialog";
}

TEST_F(SizingDialogTest, WithVisualStylesOffSetThemeOpensNothingAndTheDialogKeepsItsColour)
{
    COLORREF painted = CLR_INVALID;
    ColourAnswer prompt;
    // Makes visual styles count as off for this test whatever the system is set to, so no skip is
    // needed here.
    ThemeCalls calls(ThemeCalls::VisualStyles::Off);
    AnchoredDialog dialog;
    dialog.m_backgroundColor = COLOR_HIGHLIGHT;
    ASSERT_EQ(IDOK, RunWithStep(dialog, [&](AnchoredDialog& d) {
                  d.SetTheme(L"WINDOW", WP_DIALOG);
                  painted = RepaintedPixel(d.m_hWnd, kOpenCorner);
                  prompt = AskForStaticColours(d, ::GetDlgItem(d.m_hWnd, IDC_PROMPT));
              }));
    EXPECT_TRUE(calls.Openings().empty());
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), painted);
    // With no theme open the static gets the ordinary answer again: a brush in the dialog's colour
    // and nothing painted under it.
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), prompt.brushColor);
    EXPECT_FALSE(prompt.backgroundDrawn);
}

// Background owner --------------------------------------------------------------------

TEST_F(SizingDialogTest, DialogWithABackgroundOwnerShowsTheOwnersBackgroundUntilItTakesATheme)
{
    for (const bool setTheme : {false, true}) {
        const bool ownersBackground = !setTheme;
        const char* const name = setTheme ? "after SetTheme the dialog paints its own"
                                          : "the owner paints the dialog and under its statics";
        COLORREF painted = CLR_INVALID;
        ColourAnswer check;
        HWND checkBox = nullptr;
        HWND innerWindow = nullptr;
        std::vector<HWND> ownerDrewFor;
        AnchoredDialog owner;
        // Only the owner gets the highlight colour. The inner dialog keeps the default, so the
        // colour seen tells which of the two did the painting.
        owner.m_backgroundColor = COLOR_HIGHLIGHT;
        // Declared after the owner and so destroyed before it, which keeps the pointer to the
        // background owner valid for the inner dialog's whole life.
        AnchoredDialog inner(IDD_ANCHORED_DIALOG, &owner);
        inner.m_backgroundOwner = &owner;
        // The inner dialog runs its modal loop within the owner's step, so the owner's window
        // still exists when it is asked to paint.
        ASSERT_EQ(IDOK, RunWithStep(owner,
                                    [&](AnchoredDialog&) {
                                        EXPECT_EQ(IDOK,
                                                  RunWithStep(inner,
                                                              [&](AnchoredDialog& d) {
                                                                  // An empty class opens no theme, but the call alone
                                                                  // is enough to end the borrowing, so the dialog goes
                                                                  // back to its own colour.
                                                                  if (setTheme)
                                                                      d.SetTheme(L"", 0);
                                                                  innerWindow = d.m_hWnd;
                                                                  checkBox = ::GetDlgItem(d.m_hWnd, IDC_SEND_CHECK);
                                                                  // Drops the draws made while both dialogs were being
                                                                  // shown, so the list holds just those caused by the
                                                                  // next two lines.
                                                                  owner.backgroundDrawnFor.clear();
                                                                  painted = RepaintedPixel(d.m_hWnd, kOpenCorner);
                                                                  check = AskForStaticColours(d, checkBox);
                                                                  ownerDrewFor = owner.backgroundDrawnFor;
                                                              }))
                                            << name;
                                    }))
            << name;
        const COLORREF expected = ::GetSysColor(ownersBackground ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        EXPECT_EQ(expected, painted) << name;
        EXPECT_EQ(expected, check.brushColor) << name;
        EXPECT_EQ(TRANSPARENT, check.backgroundMode) << name;
        // The owner is told which window it paints for: the inner dialog for its client area, and
        // the check box for the space under it.
        EXPECT_EQ(ownersBackground, Contains(ownerDrewFor, innerWindow)) << name;
        EXPECT_EQ(ownersBackground, Contains(ownerDrewFor, checkBox)) << name;
        // The inner dialog's own record is the reverse of the owner's, so the check box is painted
        // under by one of them and not by both.
        EXPECT_EQ(!ownersBackground, check.backgroundDrawn) << name;
    }
}

// Messages a host forwards ------------------------------------------------------------

// An anchored dialog as a host's message loop keeps it: it can declare itself the host of
// its keys, skip what the host forwards, and notes what it was asked to skip.
class HostedDialog : public AnchoredDialog {
public:
    using AnchoredDialog::AnchoredDialog;

    bool declaresItselfHost = false;
    bool skipsForwarded = false;
    std::vector<const MSG*> skipAsked;

protected:
    bool SkipForwardedMessage(MSG* msg) override
    {
        // Keeps the pointer itself, so a test can tell that it was offered the host's own message
        // and not a copy.
        skipAsked.push_back(msg);
        return skipsForwarded;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Answered before the base class sees it, so the test decides whether the dialog counts as
        // a host. Returning TRUE marks the message as handled, with the answer in result.
        if (message == HostQueryMessage()) {
            *result = declaresItselfHost ? 1 : 0;
            return TRUE;
        }
        return AnchoredDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

// What the dialog answered when the host forwarded the Tab key pressed on `control`.
LRESULT ForwardTab(HostedDialog& dialog, HWND control, MSG* msg)
{
    *msg = MSG{control, WM_KEYDOWN, VK_TAB, 1, static_cast<DWORD>(::GetMessageTime()), {}};
    // The address travels in wParam and the call waits for the answer, so msg has to stay valid
    // only until it returns. A result of 1 means the key was taken, and 0 that it is left to the
    // host.
    return dialog.SendMessage(GUI::SizingDialog::ForwardingMessage(), reinterpret_cast<WPARAM>(msg));
}

TEST_F(SizingDialogTest, ForwardedKeysNavigateOnlyAModelessDialogThatDoesNotSkipThem)
{
    struct Row {
        const char* name;
        bool modeless;
        bool skips;
        LRESULT answer;
        int focusAfter;
        bool skipAsked;
    };
    // The focus starts on OK, so Tab handled by the dialog moves it to Cancel, and in the other
    // rows it stays on OK. The modal dialog is not even asked whether to skip, which shows that
    // the modeless check comes first.
    const Row rows[] = {
        {"a modeless dialog moves to the next control", true, false, 1, IDCANCEL, true},
        {"a modal dialog leaves it to its own loop", false, false, 0, IDOK, false},
        {"a dialog that skips the message leaves it alone", true, true, 0, IDOK, true},
    };
    for (const Row& row : rows) {
        MSG forwarded = {};
        LRESULT answer = -1;
        int focusAfter = 0;
        HostedDialog dialog;
        // The flag alone makes the dialog behave as modeless; it still runs through DoModal, which
        // gives the test a message loop and a result.
        dialog.m_modeless = row.modeless;
        dialog.skipsForwarded = row.skips;
        ASSERT_EQ(IDOK, RunWithStep(dialog,
                                    [&](AnchoredDialog& d) {
                                        const HWND ok = ::GetDlgItem(d.m_hWnd, IDOK);
                                        ::SetFocus(ok);
                                        answer = ForwardTab(dialog, ok, &forwarded);
                                        // Read inside the step, because closing the dialog moves
                                        // the focus elsewhere.
                                        focusAfter = ::GetDlgCtrlID(::GetFocus());
                                    }))
            << row.name;
        EXPECT_EQ(row.answer, answer) << row.name;
        EXPECT_EQ(row.focusAfter, focusAfter) << row.name;
        using Offered = std::vector<const MSG*>;
        // Compares addresses: the one entry must be the forwarded variable of this row, and there
        // must be none where the hook is not reached.
        EXPECT_EQ(row.skipAsked ? Offered{&forwarded} : Offered{}, dialog.skipAsked)
            << row.name << ": the host's own message is offered";
    }
}

TEST_F(SizingDialogTest, ChildDialogTakesForwardedKeysOnlyWhenItIsTheirHost)
{
    for (const bool declaresItselfHost : {false, true}) {
        const char* const name = declaresItselfHost ? "as its own host it takes them"
                                                    : "inside another host it leaves them to that host";
        TestWindow host(L"STATIC", WS_POPUP | WS_VISIBLE, {0, 0, 300, 120});
        MSG forwarded = {};
        LRESULT answer = -1;
        HostedDialog dialog(IDD_ANCHORED_CHILD_DIALOG, &host.Wnd());
        // Modeless and not skipping in both rounds, so the answer depends only on whether the
        // dialog declares itself the host.
        dialog.m_modeless = true;
        dialog.declaresItselfHost = declaresItselfHost;
        ASSERT_EQ(IDOK, RunWithStep(dialog,
                                    [&](AnchoredDialog& d) {
                                        // A failed assertion here leaves only the step;
                                        // RunWithStep still ends the dialog afterwards, so the
                                        // loop does not wait for the watchdog.
                                        ASSERT_EQ(host.Get(), ::GetParent(d.m_hWnd));
                                        answer = ForwardTab(dialog, ::GetDlgItem(d.m_hWnd, IDOK), &forwarded);
                                    }))
            << name;
        EXPECT_EQ(declaresItselfHost ? 1 : 0, answer) << name;
    }
}

// Focus -------------------------------------------------------------------------------

TEST_F(SizingDialogTest, CancelGivesTheFocusBackToTheWindowThatHadItBeforeAModelessDialog)
{
    // Names the windows instead of holding handles, as the rows are written before any window is
    // made.
    enum class Focus { HostEdit, HostButton, DialogDetails };
    struct Row {
        const char* name;
        bool modeless;
        bool restoreOnCancel;
        bool visitsHost;  // the host is activated with its button focused, then the dialog again
        Focus afterCancel;
    };
    const Row rows[] = {
        {"a modeless dialog gives it back", true, true, false, Focus::HostEdit},
        {"after a visit to the host it gives back the host's latest focus", true, true, true, Focus::HostButton},
        {"with the switch off it stays in the dialog", true, false, false, Focus::DialogDetails},
        {"a modal dialog leaves it in the dialog", false, true, false, Focus::DialogDetails},
    };
    for (const Row& row : rows) {
        bool& restoreSwitch = GUI::SizingDialog::s_restoreFocusOnCancel;
        // The switch is shared by all dialogs. Its old value is captured before the change and put
        // back at the end of each row, even when an assertion leaves the test early.
        const Util::ScopeExit putBack([&restoreSwitch, before = restoreSwitch] { restoreSwitch = before; });
        restoreSwitch = row.restoreOnCancel;
        TestWindow host(L"STATIC", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 120});
        TestWindow edit(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 200, 34}, host.Get());
        TestWindow button(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 40, 100, 64}, host.Get());
        ::SetForegroundWindow(host.Get());
        ::SetFocus(edit.Get());
        // The rows depend on the focus being in the host's edit box when the dialog opens, since
        // that is the window the dialog should give it back to.
        ASSERT_EQ(edit.Get(), ::GetFocus()) << row.name;
        HWND details = nullptr;
        HWND focusAfterCancel = nullptr;
        AnchoredDialog dialog;
        dialog.m_modeless = row.modeless;
        dialog.onStep = [&](AnchoredDialog& d) {
            // Focusing the button activates the host, and the dialog is then brought to the front
            // again. The remembered window must now be the button, not the edit box that had the
            // focus at first.
            if (row.visitsHost) {
                ::SetFocus(button.Get());
                ::SetForegroundWindow(d.m_hWnd);
            }
            // Where the focus went inside the dialog does not matter.
            details = ::GetDlgItem(d.m_hWnd, IDC_DETAILS);
            ::SetFocus(details);
            // Sent, not posted, so Cancel has been handled when the focus is read on the next
            // line, before the modal loop closes the dialog.
            d.SendMessage(WM_COMMAND, IDCANCEL);
            focusAfterCancel = ::GetFocus();
        };
        ASSERT_EQ(IDCANCEL, dialog.DoModal()) << row.name;
        // The details box is looked up anew in each dialog, so the name in the row is turned into
        // a handle only after the dialog has run.
        const HWND expected = row.afterCancel == Focus::HostEdit     ? edit.Get()
                              : row.afterCancel == Focus::HostButton ? button.Get()
                                                                     : details;
        EXPECT_EQ(expected, focusAfterCancel) << row.name;
    }
}

}  // namespace
