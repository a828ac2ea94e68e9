/*
 * Runs a dialog template as a modal dialog on top of a modeless window. DoModal creates the
 * window, DialogProc subclasses it on the first WM_INITDIALOG, and from then on its messages reach
 * OnWndMsg. RunModalLoop pumps messages until EndDialog sets m_endModal or the window is gone;
 * m_modalResult carries the outcome from the handlers back to DoModal.
 */
#include "CDialog.h"

#include "ThisModule.h"

#include "base/LastErrorPreserver.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE module = GetThisModuleInstance();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(m_templateId), RT_DIALOG);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    auto* dialogTemplate = loaded ? static_cast<LPCDLGTEMPLATEW>(::LockResource(loaded)) : nullptr;
    if (!dialogTemplate)
        return -1;

    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    HWND disabledOwner = nullptr;
    if (owner) {
        HWND topLevel = ::GetAncestor(owner, GA_ROOT);
        // A top-level window that is already disabled, for instance by an outer modal dialog, is
        // not recorded and so stays disabled afterwards.
        if (topLevel && ::IsWindowEnabled(topLevel)) {
            ::EnableWindow(topLevel, FALSE);
            disabledOwner = topLevel;
        }
    }

    // Reset before the window is created, because OnInitDialog runs during creation and may
    // already call EndDialog.
    m_endModal = false;
    m_modalResult = -1;
    HWND window = ::CreateDialogIndirectParamW(module, dialogTemplate, owner, &CDialog::DialogProc,
                                               reinterpret_cast<LPARAM>(this));
    if (!window) {
        // Enabling the owner can change the last error, which the caller reads to learn why
        // creation failed.
        Util::LastErrorPreserver keepCreationError;
        if (disabledOwner)
            ::EnableWindow(disabledOwner, TRUE);
        return -1;
    }
    // A template without WS_VISIBLE gives a hidden window; it is shown here unless OnInitDialog
    // has already ended the dialog.
    if (m_hWnd && !m_endModal && !IsWindowVisible())
        ShowWindow(SW_SHOWNORMAL);

    const INT_PTR result = RunModalLoop();

    // The owner is enabled before the dialog goes, so that it gets the activation back.
    if (disabledOwner)
        ::EnableWindow(disabledOwner, TRUE);
    if (m_hWnd)
        DestroyWindow();
    DeleteTemporaryWrappersOfDestroyedWindows();
    return result;
}

INT_PTR CDialog::RunModalLoop()
{
    MSG msg;
    while (!m_endModal && m_hWnd) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return m_modalResult;
}

void CDialog::EndDialog(int result)
{
    m_modalResult = result;
    m_endModal = true;
    // Wakes the loop when it is waiting in GetMessage.
    if (m_hWnd)
        PostMessage(WM_NULL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    const bool keyboard = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
    if (!keyboard && !mouse)
        return FALSE;
    // The loop fetches messages for every window of the thread; those outside this dialog are
    // dispatched normally.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // UpdateData returns TRUE or throws, so an exchange refuses the input by throwing: EndDialog
    // is then not reached.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_INITDIALOG: *result = OnInitDialog(); return TRUE;
    // A notification such as EN_CHANGE (0x0300 in the high word) goes on to CWnd even when its
    // control id equals IDOK.
    case WM_COMMAND:
        // Buttons and menus send code 0, accelerators 1.
        if (HIWORD(wParam) > 1)
            break;
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            *result = 0;
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            *result = 0;
            return TRUE;
        }
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Everything but the first WM_INITDIALOG reaches the dialog through its
    // subclassed window procedure; here it only gets the default processing.
    if (message != WM_INITDIALOG)
        return FALSE;
    if (FromHandlePermanent(window))
        return TRUE;  // The dialog's own handler asked for the default processing.
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog->SubclassWindow(window))
        return TRUE;
    // This message arrived before the subclassing, so it is handed on explicitly. The result of
    // OnInitDialog goes back to the dialog manager, which sets the default focus only on TRUE.
    return static_cast<INT_PTR>(dialog->DispatchToWindowProc(message, wParam, lParam));
}
