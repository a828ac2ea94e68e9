#include "ProcessWindows.h"

#include <algorithm>
#include <stdexcept>

namespace TestSupport {

namespace {

BOOL CALLBACK CollectChild(HWND child, LPARAM children)
{
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
    return TRUE;
}

struct DialogSearch {
    DWORD processId;
    std::vector<HWND> dialogs;
};

// A box is made visible only once its texts are set.
BOOL CALLBACK CollectVisibleDialog(HWND window, LPARAM search)
{
    auto& state = *reinterpret_cast<DialogSearch*>(search);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if ((state.processId == kAnyProcess || owner == state.processId) && ::IsWindowVisible(window) &&
        WindowClassName(window) == L"#32770")
        state.dialogs.push_back(window);
    return TRUE;
}

}  // namespace

std::wstring WindowClassName(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// The window may live in another process: WM_GETTEXT is sent, with a time limit, rather
// than read from the caller's side. Not SMTO_ABORTIFHUNG: Wine counts a thread waiting in
// a message box's own loop as hung and would refuse every query.
std::wstring WindowText(HWND window)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWindowAnswerTimeLimitMs, &length))
        throw std::runtime_error("a window of the child does not answer WM_GETTEXTLENGTH");
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                               kWindowAnswerTimeLimitMs, &copied))
        throw std::runtime_error("a window of the child does not answer WM_GETTEXT");
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::vector<HWND> ChildWindowsOf(HWND parent)
{
    std::vector<HWND> children;
    ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<HWND> VisibleDialogsOf(DWORD processId)
{
    DialogSearch search{processId, {}};
    ::EnumWindows(&CollectVisibleDialog, reinterpret_cast<LPARAM>(&search));
    return search.dialogs;
}

}  // namespace TestSupport
