#include "UploadErrorReport.h"

#include "ErrorReportUploadDlg.h"
#include "KeepReportForLater.h"
#include "ReportId.h"
#include "UploadMessages.h"
#include "UploadRequestBody.h"

#include "base/Exceptions.h"
#include "classlib/CException.h"
#include "gui/CommonControls.h"
#include "gui/MessageBox.h"
#include "identity/ReportContext.h"
#include "options/AppOptionReadScope.h"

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

std::wstring UnfinishedDialogText(INT_PTR result)
{
    return L"The upload ended without an outcome (dialog result " + std::to_wstring(static_cast<long long>(result)) +
           L")";
}

}  // namespace

bool UploadErrorReport(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                       CWnd* parent, bool& cancelled, std::wstring& prompt)
{
    // The user watches the progress and reads the outcome for as long as they like.
    Cmn::AppOptionReadScope::End();
    try {
        cancelled = false;
        // The same id goes with this upload and with every later try of the report.
        const std::string reportId = NewReportId();
        // The dialog's progress bar is a common control: its class must be registered
        // before the template can be created (version 6 of the library needs the call).
        GUI::InitCommonControlClasses(ICC_PROGRESS_CLASS);
        ErrorReportUploadDlg dialog(parent, email, details, dumpPath, reportId);
        const INT_PTR result = dialog.DoModal();
        cancelled = result == IDCANCEL;
        if (result == kUploadFailedResult) {
            // Cancelled reports never get here: cancel means no.
            const bool kept =
                dialog.MayGoThroughLater() &&
                KeepReportForLater(BuildFormFields(email, details, GetReportContext().get()), dumpPath, reportId);
            ShowUploadFailure(parent, dumpPath, L"Error", dialog.GetErrorText(), kept);
            return false;
        }
        if (cancelled)
            return false;
        // Only IDOK counts as sent: the worker's "done", or a Cancel after the server had
        // answered. A dialog that ended any other way (it could not be made, or its window
        // was destroyed from outside) sent nothing anyone confirmed: the user is told.
        if (result != IDOK) {
            ShowUploadFailure(parent, dumpPath, L"Error", UnfinishedDialogText(result));
            return false;
        }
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
