/*
 * Finds a child process's dialogs by polling its visible windows, then reads and works them from
 * outside through window messages. Dialogs are told apart by the controls they hold, so a message
 * box is recognised by lacking both known controls. Reads and check box clicks wait for an answer
 * with a time limit, while button presses and Escape are posted, because handling them may block
 * the child in another box. Failed waits and unanswered messages mostly end as std::runtime_error.
 */
#include "ExceptionDlgWindow.h"

#include "reporting/ReportingResources.h"
#include "support/gui/ProcessWindows.h"

#include <stdexcept>

namespace {

constexpr DWORD kPollIntervalMs = 20;
// Shared by two waits that end differently: FocusSettlesOn reports false after it, HitEscape goes
// on and posts the key to the dialog itself.
constexpr DWORD kFocusSettleTimeLimitMs = 3000;

// The first visible dialog of the process that `wanted` accepts; throws after the limit.
template <typename Predicate>
HWND WaitForDialog(DWORD processId, const char* what, Predicate wanted)
{
    const ULONGLONG deadline = ::GetTickCount64() + kShowTimeLimitMs;
    for (;;) {
        // The windows are listed anew each round, and the limit is checked only after a full look,
        // so at least one look takes place.
        for (HWND dialog : TestSupport::VisibleDialogsOf(processId))
            if (wanted(dialog))
                return dialog;
        if (::GetTickCount64() > deadline)
            throw std::runtime_error(std::string("the child showed no ") + what);
        ::Sleep(kPollIntervalMs);
    }
}

bool IsMessageBox(HWND window)
{
    return !IsExceptionDlg(window) && !IsUploadProgressDialog(window);
}

}  // namespace

bool IsExceptionDlg(HWND window)
{
    return ::GetDlgItem(window, IDC_SEND_ERROR) != nullptr;
}

bool IsUploadProgressDialog(HWND window)
{
    return ::GetDlgItem(window, IDC_UPLOAD_PROGRESS) != nullptr;
}

ExceptionDlgWindow ExceptionDlgWindow::WaitFor(DWORD processId, HWND other)
{
    return ExceptionDlgWindow(WaitForDialog(
        processId, "error dialog", [other](HWND dialog) { return dialog != other && IsExceptionDlg(dialog); }));
}

LRESULT ExceptionDlgWindow::Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam) const
{
    // The answer comes back apart from the call's success, so an answer of 0, such as BM_GETCHECK
    // gives for an unticked box, is not mistaken for a timeout.
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, TestSupport::kWindowAnswerTimeLimitMs,
                               &result))
        throw std::runtime_error("the error dialog does not answer message " + std::to_string(message));
    return static_cast<LRESULT>(result);
}

HWND ExceptionDlgWindow::Control(int id) const
{
    const HWND control = ::GetDlgItem(m_window, id);
    if (!control)
        throw std::runtime_error("the error dialog has no control " + std::to_string(id));
    return control;
}

std::wstring ExceptionDlgWindow::Caption() const
{
    return TestSupport::WindowText(m_window);
}

std::wstring ExceptionDlgWindow::Text(int id) const
{
    return TestSupport::WindowText(Control(id));
}

bool ExceptionDlgWindow::IsEnabled(int id) const
{
    return ::IsWindowEnabled(Control(id)) != FALSE;
}

bool ExceptionDlgWindow::IsChecked(int id) const
{
    // A box in the third, indeterminate state reads as not checked.
    return Send(Control(id), BM_GETCHECK) == BST_CHECKED;
}

HICON ExceptionDlgWindow::Icon() const
{
    return reinterpret_cast<HICON>(Send(Control(IDC_ERROR_ICON), STM_GETICON));
}

HWND ExceptionDlgWindow::Focus() const
{
    // GetFocus would see only the calling thread's windows, hence the query by the dialog's
    // thread. The call fails unless cbSize is set; hwndFocus is null while no window of that
    // thread has the focus.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(m_window, nullptr), &info))
        throw std::runtime_error("cannot read the error dialog's thread");
    return info.hwndFocus;
}

bool ExceptionDlgWindow::FocusSettlesOn(HWND control) const
{
    const ULONGLONG deadline = ::GetTickCount64() + kFocusSettleTimeLimitMs;
    while (Focus() != control) {
        if (::GetTickCount64() > deadline)
            return false;
        ::Sleep(kPollIntervalMs);
    }
    return true;
}

std::pair<int, int> ExceptionDlgWindow::Selection(int id) const
{
    // The start is in the low word and the end in the high one: 0x00050002 gives {2, 5}. Equal
    // numbers mean a bare caret. Positions above 65535 do not fit.
    const auto packed = static_cast<DWORD>(Send(Control(id), EM_GETSEL));
    return {LOWORD(packed), HIWORD(packed)};
}

RECT ExceptionDlgWindow::WindowRect() const
{
    RECT rect{};
    ::GetWindowRect(m_window, &rect);
    return rect;
}

// Maps both corners from the screen: with the client area's origin at (100, 200), a control at
// (110, 230)-(190, 250) comes back as (10, 30)-(90, 50).
RECT ExceptionDlgWindow::ControlRect(int id) const
{
    RECT rect{};
    ::GetWindowRect(Control(id), &rect);
    ::MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ExceptionDlgWindow::ClickCheckBox(int id) const
{
    Send(Control(id), BM_CLICK);
}

void ExceptionDlgWindow::Type(int id, const std::wstring& text) const
{
    // Each character goes straight to the control, whatever has the focus, and replaces the
    // current selection or goes in at the caret.
    for (const wchar_t c : text)
        Send(Control(id), WM_CHAR, c, 1);
}

void ExceptionDlgWindow::Press(int id) const
{
    // Sent instead of posted, the click would be held while a box it opened stayed up, and Send
    // would throw at its limit. Success here means only that the click is queued.
    if (!::PostMessageW(Control(id), BM_CLICK, 0, 0))
        throw std::runtime_error("cannot post a click to the error dialog");
}

// Posted, as the keyboard's messages come: the dialog's loop sees it before the control.
void ExceptionDlgWindow::HitEscape() const
{
    // A dialog just shown may not have the focus yet, and while other tests' windows come
    // and go on the same display it may not get it at all. The key then goes to the dialog
    // itself, whose loop handles it as it does for any of its controls.
    HWND focus = Focus();
    const ULONGLONG deadline = ::GetTickCount64() + kFocusSettleTimeLimitMs;
    // IsChild is false for null and for the dialog itself, so in both cases this waits out the
    // limit before falling back to m_window.
    while (!::IsChild(m_window, focus) && ::GetTickCount64() < deadline) {
        ::Sleep(kPollIntervalMs);
        focus = Focus();
    }
    const HWND target = ::IsChild(m_window, focus) ? focus : m_window;
    // The last argument holds a repeat count of 1 in its low word and Escape's scan code, 1, in
    // the byte above.
    if (!::PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001))
        throw std::runtime_error("cannot post the Escape key to the error dialog");
}

void ExceptionDlgWindow::Resize(int width, int height) const
{
    // SWP_NOMOVE makes the two zeros ignored; width and height include the frame.
    if (!::SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        throw std::runtime_error("cannot size the error dialog");
}

TestSupport::SeenMessageBox AnswerNextMessageBox(DWORD processId)
{
    const HWND box = WaitForDialog(processId, "message box", IsMessageBox);
    TestSupport::SeenMessageBox seen = TestSupport::ReadAndAnswerMessageBox(box);
    const ULONGLONG deadline = ::GetTickCount64() + kShowTimeLimitMs;
    // Without this wait the next call could find the same box again while it is closing.
    while (::IsWindow(box)) {
        if (::GetTickCount64() > deadline)
            throw std::runtime_error("the answered message box stays open");
        ::Sleep(kPollIntervalMs);
    }
    return seen;
}

FinishedChild AnswerMessageBoxesUntilTheEnd(TestSupport::RunningChild& child, bool sendingExpected)
{
    FinishedChild finished;
    TestSupport::AnswerMessageBoxesUntil(
        child.Process(), child.ProcessId(), TestSupport::kChildTimeLimitMs,
        [sendingExpected](HWND window) {
            // Accepts the windows to answer. The error dialog is left alone in either case, so a
            // caller that expects one must end it by other means.
            return !IsExceptionDlg(window) && !(sendingExpected && IsUploadProgressDialog(window));
        },
        finished.boxes);
    finished.result = child.Wait();
    return finished;
}
