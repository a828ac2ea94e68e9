// The error dialog every error report ends in: it shows the error text and its kind, lets
// the user continue (OK) or end the program (Exit), and offers to send the report with its
// minidump to the error server, with an address for a reply. The choices are kept as the
// user's options and become the next dialog's initial values.
#pragma once

#include "gui/SizingDialog.h"

#include <string>

namespace GUI {

class ExceptionDlg : public SizingDialog {
public:
    // Reads the options ErrorEmailAddress, SendError and ErrorEmail; throws
    // std::runtime_error "s_pImpl" without an option store.
    ExceptionDlg(const std::wstring& type, const std::wstring& text, CWnd* parent, const std::wstring& dumpPath);
    ~ExceptionDlg() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // OK and Exit save the options and send the report, then end the dialog with their own
    // result; with an e-mail reply asked for and no address, the dialog stays open.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void UpdateControls();
    void OnOptionClicked();
    // False keeps the dialog open.
    bool SaveSettings();
    // Always false: the dialog closes after a send attempt, whatever its outcome.
    bool SendReport();
    void FocusEmailEdit();

    std::wstring m_type;
    std::wstring m_text;
    CWnd m_okButton;
    CWnd m_exitButton;
    CWnd m_detailsEdit;
    CWnd m_icon;
    std::wstring m_email;
    CWnd m_emailEdit;
    bool m_sendError;
    CWnd m_sendCheck;
    bool m_errorEmail;
    CWnd m_contactCheck;
    std::wstring m_dumpPath;
};

}  // namespace GUI
