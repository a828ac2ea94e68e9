#include "WindowTexts.h"

#include <algorithm>
#include <stdexcept>

namespace TestSupport {

namespace {

// How long one window of another process may take to answer a text query.
constexpr UINT kWindowAnswerTimeLimitMs = 5000;

BOOL CALLBACK CollectChild(HWND child, LPARAM children)
{
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
    return TRUE;
}

}  // namespace

std::wstring ClassNameOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// The window lives in another process: WM_GETTEXT is sent, with a time limit, rather
// than read from the caller's side. Not SMTO_ABORTIFHUNG: Wine counts a thread waiting in
// a message box's own loop as hung and would refuse every query.
std::wstring TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWindowAnswerTimeLimitMs, &length))
        throw std::runtime_error("a window of another process does not answer WM_GETTEXTLENGTH");
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                               kWindowAnswerTimeLimitMs, &copied))
        throw std::runtime_error("a window of another process does not answer WM_GETTEXT");
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

}  // namespace TestSupport
