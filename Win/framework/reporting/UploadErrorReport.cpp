#include "UploadErrorReport.h"

#include "ErrorReportUploadDlg.h"
#include "KeepReportForLater.h"
#include "UploadMessages.h"
#include "UploadRequestBody.h"

#include "base/Exceptions.h"
#include "classlib/CException.h"
#include "gui/CommonControls.h"
#include "gui/MessageBox.h"
#include "identity/ReportContext.h"

#include <commctrl.h>

#include <vector>

namespace VtUI {

namespace {

constexpr UINT kMaxExceptionMessage = 4096;

void ShowUploadFailure(CWnd* parent, const std::wstring& dumpPath, const std::wstring& kind,
                       const std::wstring& reason, bool kept = false)
{
    std::wstring text = L"Failed to upload " + dumpPath + L" (" + kind + L": " + reason + L")";
    if (kept)
        text += L"\r\n\r\n" + std::wstring(kKeptForLaterText);
    GUI::ShowMessageBox(parent, text, nullptr, MB_ICONERROR);
}

std::wstring ErrorMessageOf(const CException& e)
{
    std::vector<wchar_t> buffer(kMaxExceptionMessage + 1, L'\0');
    e.GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size()));
    return buffer.data();
}

}  // namespace

bool UploadErrorReport(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                       CWnd* parent, bool& cancelled, std::wstring& prompt)
{
    try {
        cancelled = false;
        // The dialog's progress bar is a common control: its class must be registered
        // before the template can be created (version 6 of the library needs the call).
        GUI::InitCommonControlClasses(ICC_PROGRESS_CLASS);
        ErrorReportUploadDlg dialog(parent, email, details, dumpPath);
        const INT_PTR result = dialog.DoModal();
        cancelled = result == IDCANCEL;
        if (result == kUploadFailedResult) {
            // Cancelled reports never get here: cancel means no.
            const bool kept = dialog.FailedInTransfer() &&
                              KeepReportForLater(BuildFormFields(email, details, GetReportContext().get()), dumpPath);
            ShowUploadFailure(parent, dumpPath, L"Error", dialog.GetErrorText(), kept);
            return false;
        }
        // Only IDOK counts as sent: the worker's "done", or a Cancel after the server had
        // answered. A dialog that ended any other way (its window destroyed from outside)
        // sent nothing anyone confirmed.
        if (result != IDOK)
            return false;
        prompt = dialog.GetPrompt();
        return true;
    } catch (CException* e) {
        const std::wstring message = ErrorMessageOf(*e);
        e->Delete();
        ShowUploadFailure(parent, dumpPath, L"CException", message);
    } catch (const std::exception& e) {
        ShowUploadFailure(parent, dumpPath, L"Error", Util::WhatText(e));
    }
    return false;
}

}  // namespace VtUI
