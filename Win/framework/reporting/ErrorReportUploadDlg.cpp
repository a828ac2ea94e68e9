#include "ErrorReportUploadDlg.h"

#include "ReportingResources.h"
#include "UploadMessages.h"

namespace VtUI {

ErrorReportUploadDlg::ErrorReportUploadDlg(CWnd* parent, const std::wstring& email, const std::wstring& details,
                                           const std::wstring& dumpPath, const std::string& reportId)
    : SizingDialog(IDD_ERROR_REPORT_UPLOAD, parent, false),
      m_email(email),
      m_details(details),
      m_dumpPath(dumpPath),
      m_reportId(reportId)
{
}

ErrorReportUploadDlg::~ErrorReportUploadDlg() = default;

void ErrorReportUploadDlg::DoDataExchange(CDataExchange* dx)
{
    SizingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UPLOAD_PROGRESS, m_progress);
}

BOOL ErrorReportUploadDlg::OnInitDialog()
{
    SizingDialog::OnInitDialog();
    m_progress.SetRange(0, 100);
    m_worker = ErrorReportUploadThread::Create(m_dumpPath, m_details, m_email, m_reportId, m_hWnd);
    return TRUE;
}

void ErrorReportUploadDlg::OnCancel()
{
    const bool delivered = m_worker && !m_worker->Cancel();
    m_worker.reset();
    if (delivered) {
        // The server has answered: the report is sent, whatever of the reply is still to come.
        EndDialog(IDOK);
        return;
    }
    SizingDialog::OnCancel();
}

BOOL ErrorReportUploadDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_UPLOAD_PROGRESS:
        *result = OnUploadProgress(static_cast<int>(wParam), reinterpret_cast<const wchar_t*>(lParam));
        return TRUE;
    case WM_UPLOAD_END: *result = OnUploadEnd(static_cast<INT_PTR>(wParam)); return TRUE;
    default: return SizingDialog::OnWndMsg(message, wParam, lParam, result);
    }
}

LRESULT ErrorReportUploadDlg::OnUploadProgress(int percentage, const wchar_t* text)
{
    INT_PTR outcome = IDOK;
    if (text && percentage != 100) {
        m_errorText = text;
        // The worker waits for this reply: it is still there to ask.
        m_mayGoThroughLater = m_worker && m_worker->TransferStarted() && !m_worker->Refused();
        outcome = kUploadFailedResult;
    } else {
        m_progress.SetPos(percentage);
        if (percentage != 100)
            return 1;
        if (text)
            m_prompt = text;
    }
    PostMessage(WM_UPLOAD_END, static_cast<WPARAM>(outcome), 0);
    return 1;
}

LRESULT ErrorReportUploadDlg::OnUploadEnd(INT_PTR result)
{
    EndDialog(static_cast<int>(result));
    return 0;
}

}  // namespace VtUI
