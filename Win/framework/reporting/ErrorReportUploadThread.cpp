#include "ErrorReportUploadThread.h"

#include "ReportRequest.h"
#include "UploadMessages.h"
#include "UploadRequestBody.h"

#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "identity/ReportContext.h"

namespace VtUI {

std::shared_ptr<ErrorReportUploadThread>
ErrorReportUploadThread::Create(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                                const std::string& reportId, HWND callbackWnd)
{
    std::shared_ptr<ErrorReportUploadThread> worker(
        new ErrorReportUploadThread(dumpPath, details, email, reportId, callbackWnd));
    worker->Start();
    return worker;
}

ErrorReportUploadThread::ErrorReportUploadThread(const std::wstring& dumpPath, const std::wstring& details,
                                                 const std::wstring& email, const std::string& reportId,
                                                 HWND callbackWnd)
    : m_email(email), m_details(details), m_dumpPath(dumpPath), m_reportId(reportId), m_callbackWnd(callbackWnd)
{
    // The last reference may go inside Run; the thread must not delete the object as well.
    SetAutoDelete(false);
}

void ErrorReportUploadThread::Start()
{
    m_self = shared_from_this();
    if (!CreateThread()) {
        // No thread will take the reference over.
        m_self.reset();
        throw std::runtime_error("Failed to start loading thread");
    }
}

int ErrorReportUploadThread::Run()
{
    const std::shared_ptr<ErrorReportUploadThread> keepAlive = std::move(m_self);
    try {
        Upload();
    } catch (const FileUploadCancelException&) {
        // The user cancelled: nobody waits for a report.
    } catch (const std::exception& e) {
        const std::wstring text = Util::WhatText(e, L"Upload failed");
        ::SendMessageW(m_callbackWnd, WM_UPLOAD_PROGRESS, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return 0;
}

void ErrorReportUploadThread::ThrowUnlessTransferMayGoOn() const
{
    if (m_state == TransferState::Cancelled)
        throw FileUploadCancelException();
    if (!::IsWindow(m_callbackWnd))
        throw std::runtime_error("Callback window not available");
}

void ErrorReportUploadThread::ReportProgress(int percentage, const std::wstring& text)
{
    ThrowUnlessTransferMayGoOn();
    const LPARAM textParam = text.empty() ? 0 : reinterpret_cast<LPARAM>(text.c_str());
    if (::SendMessageW(m_callbackWnd, WM_UPLOAD_PROGRESS, static_cast<WPARAM>(percentage), textParam) == 0)
        throw std::runtime_error("Callback window not available");
}

bool ErrorReportUploadThread::Cancel()
{
    TransferState expected = TransferState::Running;
    return m_state.compare_exchange_strong(expected, TransferState::Cancelled) ||
           expected == TransferState::Cancelled;
}

void ErrorReportUploadThread::Upload()
{
    ReportRequest request(BuildFormFields(m_email, m_details, GetReportContext().get()), m_dumpPath,
                          Util::WideToUtf8(m_dumpPath), m_reportId);
    m_transferStarted = true;
    // The dialog is sent a position only when it changes: a message to the dialog's thread
    // after each of the 25,000 chunks of a 100 MB dump cost several times the transfer
    // itself. A cancel and a closed window still stop it after any chunk.
    int shownPercentage = -1;
    const DWORD status = request.Send([&](int percentage) {
        if (percentage != shownPercentage) {
            ReportProgress(percentage, {});
            shownPercentage = percentage;
        } else {
            ThrowUnlessTransferMayGoOn();
        }
    });
    const std::wstring prompt = ReceiveAnswer(request, status);
    // Before the handles close: closing a request whose reply was not read to its end reads
    // the rest first (WinINet under Wine), and a long reply would keep the dialog waiting.
    ReportProgress(100, prompt);
}

std::wstring ErrorReportUploadThread::ReceiveAnswer(ReportRequest& request, DWORD status)
{
    const ServerVerdict verdict = VerdictOfStatus(status);
    if (verdict == ServerVerdict::kRefused)
        m_refused = true;
    // WinINet gives 0 when the connection ended before any answer.
    if (status == 0)
        throw std::runtime_error(kConnectionLostText);
    if (verdict != ServerVerdict::kTaken)
        throw std::runtime_error("Server returned status code " + std::to_string(status));
    // The server has the report. A cancel that came first still counts; one that comes from
    // now on no longer can, since the report would be sent again by the next error dialog.
    TransferState expected = TransferState::Running;
    if (!m_state.compare_exchange_strong(expected, TransferState::Delivered))
        throw FileUploadCancelException();
    return status == 200 ? request.ReadPrompt() : std::wstring();
}

}  // namespace VtUI
