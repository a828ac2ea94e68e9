#include "ExceptionDlg.h"

#include "ReportingResources.h"
#include "UploadErrorReport.h"

#include "classlib/CWaitCursor.h"
#include "classlib/CWinApp.h"
#include "gui/CDCAutoDetach.h"
#include "gui/DataExchange.h"
#include "gui/MessageBox.h"
#include "options/AppOptions.h"

#include <atomic>

namespace GUI {

namespace {

// Never cleared: after one report has reached the server, no later dialog of this process
// sends another.
std::atomic<bool> s_reportSent{false};

}  // namespace

ExceptionDlg::ExceptionDlg(const std::wstring& type, const std::wstring& text, CWnd* parent,
                           const std::wstring& dumpPath)
    : SizingDialog(IDD_EXCEPTION, parent, true),
      m_type(type),
      m_text(text),
      m_email(Cmn::AppOptions::GetString("ErrorEmailAddress", L"")),
      m_sendError(Cmn::AppOptions::GetBool("SendError", true)),
      m_errorEmail(Cmn::AppOptions::GetBool("ErrorEmail", false)),
      m_dumpPath(dumpPath)
{
}

ExceptionDlg::~ExceptionDlg() = default;

void ExceptionDlg::DoDataExchange(CDataExchange* dx)
{
    SizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_okButton);
    DDX_Control(dx, IDCANCEL, m_exitButton);
    DDX_Control(dx, IDC_ERROR_DETAILS, m_detailsEdit);
    DDX_Control(dx, IDC_ERROR_ICON, m_icon);
    DDX_TextString(dx, IDC_EMAIL_ADDRESS, m_email);
    DDX_Control(dx, IDC_EMAIL_ADDRESS, m_emailEdit);
    DDX_CheckBool(dx, IDC_SEND_ERROR, m_sendError);
    DDX_Control(dx, IDC_SEND_ERROR, m_sendCheck);
    DDX_CheckBool(dx, IDC_CONTACT_ME, m_errorEmail);
    DDX_Control(dx, IDC_CONTACT_ME, m_contactCheck);
}

BOOL ExceptionDlg::OnInitDialog()
{
    SizingDialog::OnInitDialog();
    RECT window = {};
    GetWindowRect(&window);
    m_minTrackSize = {window.right - window.left, window.bottom - window.top};
    AddControl(m_okButton.GetSafeHwnd(), ANCHOR_TOP | ANCHOR_RIGHT);
    AddControl(m_exitButton.GetSafeHwnd(), ANCHOR_TOP | ANCHOR_RIGHT);
    AddControl(m_detailsEdit.GetSafeHwnd(), ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);

    const std::wstring appName = CWinApp::GetCurrentAppName();
    SetWindowText(appName.c_str());
    m_detailsEdit.SetWindowText((m_text + L"\r\n\r\nException type: " + m_type).c_str());
    GetChildWindow(IDC_ERROR_PROMPT)->SetWindowText((L"An error occured in " + appName + L":").c_str());
    m_icon.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_ERROR)));
    UpdateControls();
    return TRUE;
}

void ExceptionDlg::UpdateControls()
{
    const bool sent = s_reportSent;
    m_sendCheck.EnableWindow(!sent);
    m_contactCheck.EnableWindow(!sent && m_sendError);
    const bool emailEnabled = !sent && m_sendError && m_errorEmail;
    m_emailEdit.EnableWindow(emailEnabled);
    GetChildWindow(IDC_EMAIL_LABEL)->EnableWindow(emailEnabled);
}

void ExceptionDlg::OnOptionClicked()
{
    const bool bothBefore = m_sendError && m_errorEmail;
    UpdateData(TRUE);
    UpdateControls();
    if (!bothBefore && m_sendError && m_errorEmail) {
        FocusEmailEdit();
        m_emailEdit.SendMessage(EM_SETSEL, 0, -1);
        m_emailEdit.SendMessage(EM_SCROLLCARET);
    }
}

void ExceptionDlg::FocusEmailEdit()
{
    // Through the dialog manager, so that the default button and the focus rectangle follow.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_emailEdit.GetSafeHwnd()), TRUE);
}

bool ExceptionDlg::SaveSettings()
{
    UpdateData(TRUE);
    if (s_reportSent)
        return true;
    if (m_sendError && m_errorEmail && m_email.empty()) {
        ShowMessageBox(this, L"Please enter your email address if you would like to be contacted about this error.",
                       nullptr, MB_ICONWARNING);
        FocusEmailEdit();
        return false;
    }
    try {
        Cmn::AppOptions::SetString("ErrorEmailAddress", m_email);
        Cmn::AppOptions::SetBool("SendError", m_sendError);
        Cmn::AppOptions::SetBool("ErrorEmail", m_errorEmail);
    } catch (const std::exception&) {
        // The choices only seed the next dialog: the report goes out without them.
    }
    return true;
}

bool ExceptionDlg::SendReport()
{
    if (!m_sendError || s_reportSent)
        return false;
    const std::wstring email = m_errorEmail ? m_email : std::wstring();
    const std::wstring details = L"Exception type: " + m_type + L"\r\n\r\n" + m_text;
    bool cancelled = false;
    std::wstring prompt;
    if (VtUI::UploadErrorReport(m_dumpPath, details, email, this, cancelled, prompt)) {
        s_reportSent = true;
        std::wstring thanks = L"Thank you for submitting your error report to Corvane Limited.";
        if (!prompt.empty())
            thanks += L"\r\n\r\n" + prompt;
        ShowMessageBox(this, thanks, nullptr, MB_ICONINFORMATION);
    }
    return false;
}

void ExceptionDlg::OnOK()
{
    const CWaitCursor wait;
    if (SaveSettings() && !SendReport())
        EndDialog(IDOK);
}

void ExceptionDlg::OnCancel()
{
    const CWaitCursor wait;
    if (SaveSettings() && !SendReport())
        SizingDialog::OnCancel();
}

BOOL ExceptionDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_ERASEBKGND: {
        CDCAutoDetach dc(reinterpret_cast<HDC>(wParam));
        DrawBackground(&dc, nullptr);
        *result = TRUE;
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDC_SEND_ERROR || LOWORD(wParam) == IDC_CONTACT_ME)) {
            OnOptionClicked();
            *result = 0;
            return TRUE;
        }
        break;
    }
    return SizingDialog::OnWndMsg(message, wParam, lParam, result);
}

}  // namespace GUI
