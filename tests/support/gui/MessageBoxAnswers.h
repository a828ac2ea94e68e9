// Running a program to its end as a user sitting in front of it would: every message box
// it shows is read and answered, so that a test can check both that a box appeared with
// its exact texts and that none appeared at all.
#pragma once

#include "support/processes/ChildProcess.h"

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace TestSupport {

// One message box as the user saw it.
struct SeenMessageBox {
    std::wstring caption;
    // The texts of the box's static controls that carry text, joined by "\n" (a message
    // box has one: its message; the icon's static has none).
    std::wstring text;
    // The labels of its buttons, in the order of its child windows.
    std::vector<std::wstring> buttons;
    // Where the box stood on the screen when it was answered.
    RECT windowRect;
    // The window that owns the box; null for none.
    HWND owner;
    // The texts of its edit controls in the order of its child windows (the error dialog's
    // address and details; a message box has none).
    std::vector<std::wstring> edits;
};

// Caption and text on one line, for GoogleTest's messages.
void PrintTo(const SeenMessageBox& box, std::ostream* os);

struct AnsweredRun {
    DWORD exitCode;
    std::vector<SeenMessageBox> boxes;  // in the order they appeared, each once
};

// Reads the box (a dialog window of any process) and presses its OK button, or its first
// button when it has no OK.
SeenMessageBox ReadAndAnswerMessageBox(HWND box);

// Reads and answers, as ReadAndAnswerMessageBox does, every visible dialog window (class
// "#32770") of the process for which `isBox` (when given) says true, each once, until
// `ended` (the process, or an event) is signalled; appends them to `boxes` in the order
// they appeared. Throws std::runtime_error after `timeLimitMs`.
void AnswerMessageBoxesUntil(HANDLE ended, DWORD processId, DWORD timeLimitMs, const std::function<bool(HWND)>& isBox,
                             std::vector<SeenMessageBox>& boxes);

// Runs `showBoxes` on the calling thread while a second thread reads and answers, as
// above, every dialog window this process shows, until `showBoxes` returns; gives the
// boxes in the order they appeared. Throws std::runtime_error when `showBoxes` outlasts
// `timeLimitMs` (the watcher stops answering then), and passes on what `showBoxes` throws.
// Dialogs for which `isBox` says false (the dialog a test drives itself) are left alone.
std::vector<SeenMessageBox> AnswerMessageBoxesDuring(const std::function<void()>& showBoxes,
                                                     DWORD timeLimitMs = kChildTimeLimitMs,
                                                     const std::function<bool(HWND)>& isBox = nullptr);

// Starts the program (the command line's first word when `applicationName` is empty) and
// watches it until it ends, answering every dialog window of its process as above. The
// error dialog answers OK by sending the report when its send box is ticked: a test that
// lets one open keeps the option SendError off. Throws std::runtime_error when the program
// cannot be started or runs longer than `timeLimitMs` (it is then ended), so a hanging
// child fails the test.
AnsweredRun RunAnsweringMessageBoxes(const std::wstring& commandLine, const std::wstring& applicationName = {},
                                     const std::wstring& workingFolder = {}, DWORD timeLimitMs = kChildTimeLimitMs);

}  // namespace TestSupport
