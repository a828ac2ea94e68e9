#include "SizingDialog.h"

#include "Accelerators.h"
#include "CommonControls.h"

#include "base/Exceptions.h"
#include "base/LastErrorPreserver.h"
#include "base/ScopeExit.h"
#include "classlib/ThisModule.h"

#include <commctrl.h>

#include <string>

namespace GUI {

namespace {

// The size grip: a status bar without parts or divider, at the bottom edge.
constexpr DWORD kSizeGripStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_BOTTOM | CCS_NODIVIDER |
                                 SBARS_SIZEGRIP;

}  // namespace

bool SizingDialog::s_restoreFocusAfterModal = false;
bool SizingDialog::s_restoreFocusOnCancel = false;
// Shared by all dialogs of this class; while it is empty, RunModal calls the base class's loop
// directly.
SizingDialog::ModalRunner SizingDialog::s_modalRunner;

// Windows returns the same number for the same string, so a window that registers it too can
// answer. A nonzero answer declares the window a host.
UINT SizingDialog::HostQueryMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"Corvane{6E7C2792-6CCE-4114-83C3-1DFE70357ED8}");
    return message;
}

UINT SizingDialog::ForwardingMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"Corvane{96FF64A8-DDC8-4357-A03C-BA4C930EC424}");
    return message;
}

SizingDialog::SizingDialog(UINT templateId, CWnd* parent, bool retryWithoutParent)
    : CatchMsgLevelException<CDialog>(templateId, parent),
      CheckedGetParent(this),
      m_retryWithoutParent(retryWithoutParent)
{
}

SizingDialog::~SizingDialog()
{
    // The members release their own resources (the brush, the accelerator copy).
    if (m_theme)
        ::CloseThemeData(m_theme);
    if (m_gripCtrl.m_hWnd)
        m_gripCtrl.DestroyWindow();
}

// Modal loop -------------------------------------------------------------------------

INT_PTR SizingDialog::DoModal()
{
    // Taken before the dialog opens, since opening it moves the focus. It is null when the setting
    // is off or no window of this thread has the focus, and then nothing is restored.
    const HWND focusBefore = s_restoreFocusAfterModal ? ::GetFocus() : nullptr;
    m_inDoModal = true;
    const Util::ScopeExit leaveModal([this] { m_inDoModal = false; });

    INT_PTR result = RunModal();
    if (result == -1 && m_retryWithoutParent) {
        // The parent stays cleared after the retry, so a later DoModal starts without one unless
        // it is set again.
        m_pParentWnd = nullptr;
        result = RunModal();
    }
    if (focusBefore && ::IsWindow(focusBefore) && ::IsWindowEnabled(focusBefore)) {
        // The creation failure, if any, is what the exception below reports.
        const Util::LastErrorPreserver keepCreationError;
        ::SetFocus(focusBefore);
    }
    if (result == -1) {
        // Read before the message text is built, so that nothing in between can replace the error
        // code.
        const DWORD error = ::GetLastError();
        throw Util::Win32Exception(
            "Failed to create a window (3). This problem may occur if you have too many applications and windows "
            "open, causing the system window limit to be reached.(modal dialog id = " +
                std::to_string(m_templateId) + ")",
            error);
    }
    return result;
}

INT_PTR SizingDialog::RunModal()
{
    // The runner receives the address of m_pParentWnd, so it can put another parent in place
    // before it starts the loop.
    const std::function<INT_PTR()> plainLoop = [this] { return CatchMsgLevelException<CDialog>::DoModal(); };
    return s_modalRunner ? s_modalRunner(&m_pParentWnd, plainLoop) : plainLoop();
}

// Initialisation ---------------------------------------------------------------------

BOOL SizingDialog::OnInitDialog()
{
    const BOOL result = CatchMsgLevelException<CDialog>::OnInitDialog();
    // With its template id as control id, a child dialog can be found by its parent through
    // GetDlgItem.
    if (m_templateId != 0 && (GetStyle() & WS_CHILD))
        ::SetWindowLongPtrW(m_hWnd, GWL_ID, static_cast<LONG_PTR>(m_templateId));
    if (m_iconId != 0) {
        const HICON icon = ::LoadIconW(GetThisModuleInstance(), MAKEINTRESOURCEW(m_iconId));
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    if (m_sizeGrip)
        CreateSizeGrip();
    // A child dialog needs m_accelerators set by now, otherwise its target stays the dialog
    // itself.
    FindAcceleratorTarget();
    return result;
}

void SizingDialog::CreateSizeGrip()
{
    InitCommonControlClasses(ICC_BAR_CLASSES);
    const HWND grip = ::CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, kSizeGripStyle, 0, 0, 0, 0, m_hWnd, nullptr,
                                        GetThisModuleInstance(), nullptr);
    // The grip is only a hint that the window can be sized: without it the dialog works.
    if (!grip || !m_gripCtrl.Attach(grip))
        return;
    // A single part whose right edge is at 0 has no width, so it takes no room on the bar.
    int rightEdge = 0;
    m_gripCtrl.SendMessage(SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&rightEdge));
    m_gripCtrl.SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without ANCHOR_TOP the bar keeps its height and moves with the bottom edge, while the two
    // side anchors stretch it.
    AddControl(grip, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

void SizingDialog::FindAcceleratorTarget()
{
    m_acceleratorTarget = m_hWnd;
    if (!m_accelerators || !(GetStyle() & WS_CHILD))
        return;
    // A child dialog's keys go to the nearest window that declares itself their host,
    // else to the top-level window it sits in.
    for (HWND current = m_hWnd;;) {
        const HWND parent = ::GetParent(current);
        // The query starts with the dialog itself, so one that answers nonzero becomes its own
        // target.
        if (!parent || ::SendMessageW(current, HostQueryMessage(), 0, 0) != 0) {
            m_acceleratorTarget = current;
            return;
        }
        current = parent;
    }
}

// Keys -------------------------------------------------------------------------------

BOOL SizingDialog::PreTranslateMessage(MSG* msg)
{
    if (m_accelerators && m_acceleratorTarget && msg && msg->message >= WM_KEYDOWN && msg->message <= WM_UNICHAR) {
        // Copied once, on the first key message that gets here, and searched for each later one.
        if (!m_acceleratorCopy)
            m_acceleratorCopy = std::make_unique<std::vector<ACCEL>>(CopyAccelerators(m_accelerators));
        if (FindAccelerator(*m_acceleratorCopy, *msg)) {
            // The key is the accelerator's: it no longer reaches the dialog's controls,
            // even when the translation fails.
            MSG copy = *msg;
            msg->message = WM_NULL;
            // The translation gets the untouched copy because msg is WM_NULL by now. If it fails,
            // the base class sees only that WM_NULL.
            if (::TranslateAcceleratorW(m_acceleratorTarget, m_accelerators, &copy))
                return TRUE;
        }
    }
    return CatchMsgLevelException<CDialog>::PreTranslateMessage(msg);
}

void SizingDialog::OnCancel()
{
    CatchMsgLevelException<CDialog>::OnCancel();
    if (m_modeless && s_restoreFocusOnCancel && m_savedFocus && ::IsWindow(m_savedFocus)) {
        ::SetFocus(m_savedFocus);
        m_savedFocus = nullptr;
    }
}

// Message handling -------------------------------------------------------------------

BOOL SizingDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A registered number is known only at run time, so it cannot be a case label below.
    if (message == ForwardingMessage()) {
        *result = OnForwardedMessage(reinterpret_cast<MSG*>(wParam));
        return TRUE;
    }
    switch (message) {
    case WM_PAINT:
        OnPaint();
        *result = 0;
        return TRUE;
    case WM_SIZE: *result = OnSize(); return TRUE;
    case WM_GETMINMAXINFO:
        *result = Default();
        // Default has run by now, so the dialog's own limits override what it left in the
        // structure.
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_ERASEBKGND:
        // WM_PAINT paints the whole background off-screen; erasing would paint it twice.
        *result = TRUE;
        return TRUE;
    case WM_CTLCOLORSTATIC:
        *result = reinterpret_cast<LRESULT>(
            OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_THEMECHANGED: *result = OnThemeChanged(); return TRUE;
    case WM_PRINTCLIENT:
        OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
        *result = 0;
        return TRUE;
    case WM_NCACTIVATE: *result = OnNcActivate(wParam); return TRUE;
    case WM_UPDATEUISTATE: *result = OnUpdateUiState(); return TRUE;
    case WM_DESTROY: *result = OnDestroy(); return TRUE;
    }
    return CatchMsgLevelException<CDialog>::OnWndMsg(message, wParam, lParam, result);
}

LRESULT SizingDialog::OnSize()
{
    const LRESULT result = Default();
    Layout();
    if (m_theme) {
        Invalidate(TRUE);
        // DrawBackground collected these handles, and a control may have been destroyed since,
        // hence the check.
        for (const HWND child : m_themedChildren) {
            if (::IsWindow(child))
                ::InvalidateRect(child, nullptr, TRUE);
        }
    }
    return result;
}

void SizingDialog::OnGetMinMaxInfo(MINMAXINFO* info) const
{
    // A coordinate of 0 sets no limit: a minimum of (300, 0) restricts the width and leaves the
    // height as it was.
    if (m_minTrackSize.x != 0)
        info->ptMinTrackSize.x = m_minTrackSize.x;
    if (m_minTrackSize.y != 0)
        info->ptMinTrackSize.y = m_minTrackSize.y;
    if (m_maxTrackSize.x != 0)
        info->ptMaxTrackSize.x = m_maxTrackSize.x;
    if (m_maxTrackSize.y != 0)
        info->ptMaxTrackSize.y = m_maxTrackSize.y;
}

// Returns 1 when IsDialogMessageW has processed the message, which the sender then must not
// dispatch again; 0 leaves it to the sender.
LRESULT SizingDialog::OnForwardedMessage(MSG* msg)
{
    if (!m_modeless)
        return 0;
    if ((GetStyle() & WS_CHILD) && SendMessage(HostQueryMessage()) == 0)
        return 0;
    if (SkipForwardedMessage(msg))
        return 0;
    return ::IsDialogMessageW(m_hWnd, msg) ? 1 : 0;
}

LRESULT SizingDialog::OnNcActivate(WPARAM active)
{
    // Only an activation records the focus, for OnCancel to give back; a deactivation leaves the
    // saved window alone.
    if (m_modeless && s_restoreFocusOnCancel && active && !(GetStyle() & WS_CHILD))
        m_savedFocus = ::GetFocus();
    return Default();
}

LRESULT SizingDialog::OnDestroy()
{
    // m_inDoModal holds until DoModal returns, so a window destroyed inside the modal call asks
    // its loop to end with IDABORT.
    if (m_inDoModal)
        EndDialog(IDABORT);
    // The grip goes with the dialog; a handle kept after that could name another window
    // by the time the destructor runs.
    if (m_gripCtrl.m_hWnd)
        m_gripCtrl.Detach();
    return Default();
}

// A result of true would make OnForwardedMessage return 0 before IsDialogMessageW sees the
// message.
bool SizingDialog::SkipForwardedMessage(MSG*)
{
    return false;
}

}  // namespace GUI
