// A modal dialog built from a dialog template resource of this module. DoModal runs
// its own message loop, which offers every message to PreTranslateMessage before
// dispatching it; the dialog window is subclassed, so its messages reach OnWndMsg
// (WM_INITDIALOG calls OnInitDialog, the IDOK and IDCANCEL commands call OnOK and
// OnCancel).
#pragma once

#include "CDataExchange.h"
#include "CWnd.h"

#include <windows.h>

class CDialog : public CWnd {
public:
    // `parent` owns the dialog while it runs (may be null); not owned.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    // Destroys the window if it still exists.
    ~CDialog() override;

    // Creates the dialog, disables the owner's top-level window while the loop runs
    // and returns what EndDialog gave. -1 when the template is missing or the window
    // cannot be created (GetLastError tells why); -1 also when the window is destroyed
    // or WM_QUIT arrives before EndDialog (WM_QUIT is posted again for the outer loop).
    // As it ends, the thread's wrappers of windows that are gone are deleted.
    virtual INT_PTR DoModal();
    // Ends the modal loop with `result` once the current message is handled.
    void EndDialog(int result);

    // Runs DoDataExchange; saveAndValidate TRUE reads the controls into the members,
    // FALSE writes the members into the controls. Exceptions of the exchange pass.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Keyboard and mouse messages for this dialog or its children go through the
    // dialog manager's navigation (IsDialogMessage).
    BOOL PreTranslateMessage(MSG* msg) override;

    // Base: UpdateData(FALSE), TRUE (the system sets the default focus).
    virtual BOOL OnInitDialog();

protected:
    // Base: UpdateData(TRUE), then EndDialog(IDOK).
    virtual void OnOK();
    // Base: EndDialog(IDCANCEL).
    virtual void OnCancel();
    // Base: exchanges nothing.
    virtual void DoDataExchange(CDataExchange* dx);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_templateId;
    // The owner for DoModal; a derived class may change it between runs.
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR RunModalLoop();

    bool m_endModal = false;
    INT_PTR m_modalResult = -1;
};
