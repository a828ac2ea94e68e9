#include "MessageBox.h"

#include "base/ScopeExit.h"
#include "classlib/CWinApp.h"

namespace GUI {

bool s_centerMessageBoxes = false;

namespace {

// The hook of the box being shown; null when none is open.
HHOOK s_messageBoxHook = nullptr;

LRESULT CALLBACK CenterOnParentHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        CenterCreationOnParent(*reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs);
    return ::CallNextHookEx(s_messageBoxHook, code, wParam, lParam);
}

const wchar_t* CaptionOrAppName(const wchar_t* caption)
{
    if (caption)
        return caption;
    const CWinApp* app = CWinApp::GetCurrent();
    // No application object (a helper used outside one): MessageBoxW's own default.
    return app ? app->GetAppName().c_str() : nullptr;
}

int ShowPlainMessageBox(CWnd* owner, const std::wstring& text, const wchar_t* caption, UINT type)
{
    return ::MessageBoxW(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), CaptionOrAppName(caption), type);
}

}  // namespace

POINT CenteredPosition(const RECT& parent, int cx, int cy)
{
    return {(parent.left + parent.right) / 2 - cx / 2, (parent.top + parent.bottom) / 2 - cy / 2};
}

void CenterCreationOnParent(CREATESTRUCTW& creation)
{
    const DWORD style = static_cast<DWORD>(creation.style);
    RECT parent;
    if ((style & (WS_POPUP | WS_DLGFRAME)) == 0 || !::GetWindowRect(creation.hwndParent, &parent))
        return;
    const POINT position = CenteredPosition(parent, creation.cx, creation.cy);
    creation.x = position.x;
    creation.y = position.y;
}

int ShowMessageBox(CWnd* owner, const std::wstring& text, const wchar_t* caption, UINT type)
{
    if (!s_centerMessageBoxes)
        return ShowPlainMessageBox(owner, text, caption, type);

    const HHOOK hook = ::SetWindowsHookExW(WH_CBT, &CenterOnParentHook, nullptr, ::GetCurrentThreadId());
    // Without the hook the box still shows, where the system puts it.
    if (!hook)
        return ShowPlainMessageBox(owner, text, caption, type);
    s_messageBoxHook = hook;
    // Removes the hook this call installed, not whatever the slot holds by then: a box
    // opened from inside this one has replaced it in the slot.
    const Util::ScopeExit unhook([hook] {
        ::UnhookWindowsHookEx(hook);
        s_messageBoxHook = nullptr;
    });
    return ShowPlainMessageBox(owner, text, caption, type);
}

}  // namespace GUI
