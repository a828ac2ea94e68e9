// The modal progress dialog of an upload: it starts the worker, moves its bar as the
// worker reports, and ends with the worker's outcome, or at once when the user cancels
// (the worker then stops on its own).
#pragma once

#include "ErrorReportUploadThread.h"

#include "classlib/CProgressCtrl.h"
#include "gui/SizingDialog.h"

#include <memory>
#include <string>

namespace VtUI {

class ErrorReportUploadDlg : public GUI::SizingDialog {
public:
    ErrorReportUploadDlg(CWnd* parent, const std::wstring& email, const std::wstring& details,
                         const std::wstring& dumpPath, const std::string& reportId);
    ~ErrorReportUploadDlg() override;

    // After the result kUploadFailedResult: what went wrong.
    const std::wstring& GetErrorText() const { return m_errorText; }
    // After kUploadFailedResult: whether the same report may go through at another try: the
    // failure came once the request was on its way, and the server did not refuse it.
    bool MayGoThroughLater() const { return m_mayGoThroughLater; }
    // After IDOK: the server's prompt, often empty.
    const std::wstring& GetPrompt() const { return m_prompt; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Tells the worker to stop and lets go of it, then ends the dialog without waiting: with
    // IDCANCEL, or with IDOK when the server had already answered (the prompt is then lost).
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    LRESULT OnUploadProgress(int percentage, const wchar_t* text);
    LRESULT OnUploadEnd(INT_PTR result);

    std::wstring m_email;
    std::wstring m_details;
    std::wstring m_dumpPath;
    std::string m_reportId;
    CProgressCtrl m_progress;
    std::wstring m_errorText;
    std::wstring m_prompt;
    bool m_mayGoThroughLater = false;
    std::shared_ptr<ErrorReportUploadThread> m_worker;
};

}  // namespace VtUI
