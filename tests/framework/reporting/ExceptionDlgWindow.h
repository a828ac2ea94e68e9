// The error dialog of a child process as its user sees and works it: found on the screen,
// its controls read (texts, check marks, enabling, the focus, the selection), its boxes
// ticked, the address typed and its buttons pressed. Nothing here calls into the dialog.
#pragma once

#include "support/gui/MessageBoxAnswers.h"
#include "support/processes/ChildProcess.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// How long a child may take to show a dialog or a box.
constexpr DWORD kShowTimeLimitMs = 20000;

// The error dialog is the dialog with the send check box; the upload's progress dialog the
// one with the bar. Anything else a child shows is a message box.
bool IsExceptionDlg(HWND window);
bool IsUploadProgressDialog(HWND window);

class ExceptionDlgWindow {
public:
    // Waits until the process shows an error dialog other than `other`; throws
    // std::runtime_error after kShowTimeLimitMs.
    static ExceptionDlgWindow WaitFor(DWORD processId, HWND other = nullptr);

    HWND Handle() const { return m_window; }
    HWND Control(int id) const;
    std::wstring Caption() const;
    std::wstring Text(int id) const;
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    // The icon the icon control shows; null for none.
    HICON Icon() const;
    // The window that has the keyboard focus on the dialog's thread.
    HWND Focus() const;
    // Whether `control` has the focus, or gets it within a few seconds: the focus moves
    // as activation passes between the dialog and its boxes.
    bool FocusSettlesOn(HWND control) const;
    // The selection of an edit control: first and last-plus-one character.
    std::pair<int, int> Selection(int id) const;
    RECT WindowRect() const;
    // A control's rectangle in the dialog's client coordinates.
    RECT ControlRect(int id) const;

    // A click on a check box; returns once the dialog has handled it.
    void ClickCheckBox(int id) const;
    // Types the text into an edit control, one character after the other.
    void Type(int id, const std::wstring& text) const;
    // A click on a push button; returns at once, since the dialog may then show boxes,
    // send the report or end.
    void Press(int id) const;
    // The Escape key, on the control that has the focus; returns at once, as Press does.
    void HitEscape() const;
    // Sizes the window as dragging its frame would, keeping its top left corner.
    void Resize(int width, int height) const;

private:
    explicit ExceptionDlgWindow(HWND window) : m_window(window) {}
    LRESULT Send(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND m_window;
};

// Waits for the next message box of the process, reads it and answers OK, and waits until
// it has gone; throws std::runtime_error when none comes within kShowTimeLimitMs.
TestSupport::SeenMessageBox AnswerNextMessageBox(DWORD processId);

// Answers every message box of the child until it ends, and gives its result. The upload's
// progress dialog is left to run when `sendingExpected`; otherwise it counts as a box (and
// is cancelled), so that a report sent unexpectedly shows.
struct FinishedChild {
    TestSupport::ProcessResult result;
    std::vector<TestSupport::SeenMessageBox> boxes;
};
FinishedChild AnswerMessageBoxesUntilTheEnd(TestSupport::RunningChild& child, bool sendingExpected);
