// error_dialog_answerer: answers the framework's error dialog from outside the program that
// shows it, as its user would, and tells on standard output what it saw and did.
//
//   error_dialog_answerer --email ADDRESS [--timeout SECONDS]     (20 by default)
//   error_dialog_answerer --resize WIDTH HEIGHT [--timeout SECONDS]
//
// It waits for an error dialog of any process on the display and prints its caption,
// prompt and details. With --email it ticks the send box and the contact box (each only
// when not ticked yet), types ADDRESS into the e-mail box in place of what it held, and
// presses Exit. Then it reads and answers with OK the message box that the program shows
// next (the thank-you box after a sent report, or the failure box), noting the upload's
// progress dialog when it sees it, and waits for the program to end. Exit code 0 when the
// thank-you box came; 1 when anything else happened or nothing came in time. With --resize
// it gives the dialog that outer size in pixels, as a user dragging its frame would, and
// leaves it open (for pictures).
#include "base/TextConversion.h"
#include "support/gui/ProcessWindows.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::ChildWindowsOf;
using TestSupport::WindowClassName;
using TestSupport::VisibleDialogsOf;
using TestSupport::WindowText;

// The error dialog's controls.
constexpr int kDetailsEdit = 1001;
constexpr int kPromptText = 1005;
constexpr int kSendCheckBox = 1006;
constexpr int kContactCheckBox = 1007;
constexpr int kEmailEdit = 1008;
// The upload's progress dialog is the one with the progress bar.
constexpr int kUploadProgressBar = 1010;

constexpr DWORD kPollIntervalMs = 100;

void PrintLine(const std::wstring& line)
{
    std::printf("%s\n", Util::WideToUtf8(line).c_str());
    std::fflush(stdout);
}

// Each line of `text` on a line of its own, indented.
void PrintIndented(const std::wstring& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        PrintLine(L"    " + text.substr(start, end - start));
        start = end + 2;
    }
}

bool IsErrorDialog(HWND window)
{
    for (int id : {kDetailsEdit, kSendCheckBox, kContactCheckBox, kEmailEdit})
        if (!::GetDlgItem(window, id))
            return false;
    return true;
}

LRESULT SendToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(control, message, wParam, lParam, SMTO_NORMAL, TestSupport::kWindowAnswerTimeLimitMs,
                               &result))
        throw std::runtime_error("a control of the error dialog does not answer");
    return static_cast<LRESULT>(result);
}

// A click on a check box that is not ticked yet; says what it did.
void Tick(HWND dialog, int id, const wchar_t* name)
{
    HWND box = ::GetDlgItem(dialog, id);
    if (SendToControl(box, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        PrintLine(std::wstring(L"  the ") + name + L" box is ticked already");
        return;
    }
    SendToControl(box, BM_CLICK, 0, 0);
    PrintLine(std::wstring(L"  ticked the ") + name + L" box");
}

// Selects the edit's text and types `text` over it, one character at a time.
void TypeInto(HWND edit, const std::wstring& text)
{
    SendToControl(edit, EM_SETSEL, 0, -1);
    for (wchar_t character : text)
        SendToControl(edit, WM_CHAR, character, 0);
}

// The message box's texts: its caption, then its message.
std::wstring BoxText(HWND box)
{
    std::wstring message;
    for (HWND child : ChildWindowsOf(box))
        if (WindowClassName(child) == L"Static")
            message += WindowText(child);
    return message;
}

HWND WaitForErrorDialog(ULONGLONG deadline)
{
    while (::GetTickCount64() < deadline) {
        for (HWND dialog : VisibleDialogsOf(TestSupport::kAnyProcess))
            if (IsErrorDialog(dialog))
                return dialog;
        ::Sleep(kPollIntervalMs);
    }
    return nullptr;
}

// After Exit: notes the progress dialog, answers the first other box of the program with
// OK and gives its message; empty when none came in time.
std::optional<std::wstring> AnswerTheNextBox(DWORD processId, HWND errorDialog, ULONGLONG deadline)
{
    bool progressSeen = false;
    while (::GetTickCount64() < deadline) {
        for (HWND dialog : VisibleDialogsOf(processId)) {
            if (dialog == errorDialog)
                continue;
            if (::GetDlgItem(dialog, kUploadProgressBar)) {
                if (!progressSeen)
                    PrintLine(L"  the upload's progress dialog is shown: \"" + WindowText(dialog) + L"\"");
                progressSeen = true;
                continue;
            }
            std::wstring caption;
            std::wstring message;
            try {
                caption = WindowText(dialog);
                message = BoxText(dialog);
            } catch (const std::runtime_error&) {
                // A dialog that closed while it was read (the progress dialog, as the box
                // after it comes) was no box waiting for an answer.
                if (::IsWindow(dialog))
                    throw;
                continue;
            }
            PrintLine(L"  message box \"" + caption + L"\":");
            PrintIndented(message);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
            PrintLine(L"  pressed OK");
            return message;
        }
        ::Sleep(kPollIntervalMs);
    }
    return std::nullopt;
}

struct Options {
    std::wstring email;
    std::optional<SIZE> size;
    DWORD timeoutSeconds = 20;
};

int Answer(const Options& options)
{
    const ULONGLONG deadline = ::GetTickCount64() + options.timeoutSeconds * 1000ULL;
    HWND dialog = WaitForErrorDialog(deadline);
    if (!dialog) {
        PrintLine(L"error_dialog_answerer: no error dialog was shown within " +
                  std::to_wstring(options.timeoutSeconds) + L" s");
        return 1;
    }
    PrintLine(L"  error dialog \"" + WindowText(dialog) + L"\": " + WindowText(::GetDlgItem(dialog, kPromptText)));
    PrintIndented(WindowText(::GetDlgItem(dialog, kDetailsEdit)));
    if (options.size) {
        // The sizing frame's own path: WM_WINDOWPOSCHANGING, the minimum size, WM_SIZE.
        ::SetWindowPos(dialog, nullptr, 0, 0, options.size->cx, options.size->cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rect{};
        ::GetWindowRect(dialog, &rect);
        PrintLine(L"  resized the dialog to " + std::to_wstring(rect.right - rect.left) + L"x" +
                  std::to_wstring(rect.bottom - rect.top));
        return 0;
    }
    DWORD processId = 0;
    ::GetWindowThreadProcessId(dialog, &processId);
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    Tick(dialog, kSendCheckBox, L"send");
    Tick(dialog, kContactCheckBox, L"e-mail");
    HWND emailEdit = ::GetDlgItem(dialog, kEmailEdit);
    TypeInto(emailEdit, options.email);
    PrintLine(L"  typed \"" + WindowText(emailEdit) + L"\" into the e-mail address box");
    // Posted: the click runs the upload and the thank-you box inside the dialog's handler.
    ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    PrintLine(L"  pressed Exit");

    const std::optional<std::wstring> message = AnswerTheNextBox(processId, dialog, deadline);
    if (!message)
        PrintLine(L"error_dialog_answerer: no message box followed within " +
                  std::to_wstring(options.timeoutSeconds) + L" s");
    if (process) {
        // The program ends once its box is answered; a few seconds beyond the deadline
        // for that.
        const ULONGLONG now = ::GetTickCount64();
        const DWORD waitMs = static_cast<DWORD>((now < deadline ? deadline - now : 0) + 5000);
        DWORD exitCode = 0;
        if (::WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &exitCode))
            PrintLine(L"  the program ended with exit code " + std::to_wstring(exitCode));
        ::CloseHandle(process);
    }
    return message && message->rfind(L"Thank you", 0) == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    bool understood = true;
    for (int i = 1; understood && i < argc; ++i) {
        const std::wstring name = argv[i];
        const int values = name == L"--resize" ? 2 : 1;
        if (i + values >= argc) {
            understood = false;
        } else if (name == L"--email") {
            options.email = argv[++i];
        } else if (name == L"--timeout") {
            options.timeoutSeconds = std::wcstoul(argv[++i], nullptr, 10);
        } else if (name == L"--resize") {
            const LONG width = std::wcstol(argv[i + 1], nullptr, 10);
            const LONG height = std::wcstol(argv[i + 2], nullptr, 10);
            options.size = SIZE{width, height};
            understood = width > 0 && height > 0;
            i += 2;
        } else {
            understood = false;
        }
    }
    if (!understood || options.email.empty() == !options.size || options.timeoutSeconds == 0) {
        PrintLine(L"usage: error_dialog_answerer --email ADDRESS [--timeout SECONDS]");
        PrintLine(L"       error_dialog_answerer --resize WIDTH HEIGHT [--timeout SECONDS]");
        return 2;
    }
    try {
        return Answer(options);
    } catch (const std::exception& error) {
        std::printf("error_dialog_answerer: %s\n", error.what());
        return 1;
    }
}
