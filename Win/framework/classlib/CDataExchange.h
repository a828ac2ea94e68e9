// Moves values between a dialog's controls and its members. DoDataExchange runs the
// same list of exchange calls in both directions; m_bSaveAndValidate says which.
#pragma once

#include <windows.h>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}

    // TRUE: controls to members; FALSE: members to controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The dialog's control with that id; throws std::runtime_error
    // "Dialog control not found: id = <id>" when there is none.
    HWND PrepareCtrl(int id) const;
    // The same for an edit control.
    HWND PrepareEditCtrl(int id) const { return PrepareCtrl(id); }
};

// Binds `control` to the dialog's control with that id, the first time only: from then
// on `control` receives the control's messages (CWnd::SubclassWindow).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
