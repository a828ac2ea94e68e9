#include "ErrorReportUploadThread.h"

#include "DumpFile.h"
#include "ErrorServerConnection.h"
#include "InternetTransfer.h"
#include "UploadMessages.h"
#include "UploadRequestBody.h"

#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "identity/ReportContext.h"

#include <algorithm>
#include <array>

namespace VtUI {

namespace {

// Only one chunk of the dump is in memory at a time.
constexpr DWORD kDumpChunkSize = 4000;

}  // namespace

std::shared_ptr<ErrorReportUploadThread> ErrorReportUploadThread::Create(const std::wstring& dumpPath,
                                                                         const std::wstring& details,
                                                                         const std::wstring& email, HWND callbackWnd)
{
    std::shared_ptr<ErrorReportUploadThread> worker(
        new ErrorReportUploadThread(dumpPath, details, email, callbackWnd));
    worker->Start();
    return worker;
}

ErrorReportUploadThread::ErrorReportUploadThread(const std::wstring& dumpPath, const std::wstring& details,
                                                 const std::wstring& email, HWND callbackWnd)
    : m_email(email), m_details(details), m_dumpPath(dumpPath), m_callbackWnd(callbackWnd)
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
    Util::AutoCloseFileHandle file;
    std::uint64_t size = 0;
    if (!m_dumpPath.empty()) {
        file = OpenDumpFile(m_dumpPath);
        size = GetDumpFileSize(file.Get(), m_dumpPath);
    }
    // The body and its length are settled before any connection opens: a dump too large for
    // one request fails here, with nothing sent.
    const std::vector<FormField> fields = BuildFormFields(m_email, m_details, GetReportContext().get());
    const std::string fileName = Util::WideToUtf8(m_dumpPath);
    const std::string boundary = ChooseBoundary(fields, fileName);
    const std::string head = BuildBodyHead(boundary, fields, fileName);
    const std::string tail = BuildBodyTail(boundary);
    const DWORD bodyLength = RequestBodyLength(head.size(), size, tail.size(), m_dumpPath);

    const AutoCloseInternetHandle session = OpenInternetSession();
    const AutoCloseInternetHandle connection = ConnectToErrorServer(session.Get());
    const AutoCloseInternetHandle request = OpenUploadRequest(connection.Get());
    ReportProgress(5, {});
    AddRequestHeader(request.Get(), BuildContentTypeHeader(boundary));
    StartRequest(request.Get(), bodyLength);

    ReportProgress(10, {});
    WriteAll(request.Get(), head.data(), head.size());
    ReportProgress(20, {});
    if (file.IsValid())
        SendDumpFile(request.Get(), file.Get(), size);
    WriteAll(request.Get(), tail.data(), tail.size());
    ReportProgress(95, {});

    const std::wstring prompt = ReceiveAnswer(request.Get());
    // Before the handles close: closing a request whose reply was not read to its end reads
    // the rest first (WinINet under Wine), and a long reply would keep the dialog waiting.
    ReportProgress(100, prompt);
}

std::wstring ErrorReportUploadThread::ReceiveAnswer(HINTERNET request)
{
    EndRequest(request);
    const DWORD status = QueryStatusCode(request);
    if (!IsSuccessStatus(status))
        throw std::runtime_error("Server returned status code " + std::to_string(status));
    // The server has the report. A cancel that came first still counts; one that comes from
    // now on no longer can, since the report would be sent again by the next error dialog.
    TransferState expected = TransferState::Running;
    if (!m_state.compare_exchange_strong(expected, TransferState::Delivered))
        throw FileUploadCancelException();
    return status == 200 ? PromptFromReply(ReadReply(request, kLongestPromptReply + 1)) : std::wstring();
}

void ErrorReportUploadThread::SendDumpFile(HINTERNET request, HANDLE file, std::uint64_t size)
{
    std::array<char, kDumpChunkSize> chunk;
    int shownPercentage = ProgressAfterDumpBytes(0, size);
    for (std::uint64_t sent = 0; sent < size;) {
        const auto length = static_cast<DWORD>(std::min<std::uint64_t>(kDumpChunkSize, size - sent));
        ReadDumpChunk(file, chunk.data(), length);
        WriteAll(request, chunk.data(), length);
        sent += length;
        // The dialog is sent a position only when it changes: a message to the dialog's
        // thread after each of the 25,000 chunks of a 100 MB dump cost several times the
        // transfer itself. A cancel and a closed window still stop it after any chunk.
        const int percentage = ProgressAfterDumpBytes(sent, size);
        if (percentage != shownPercentage) {
            ReportProgress(percentage, {});
            shownPercentage = percentage;
        } else {
            ThrowUnlessTransferMayGoOn();
        }
    }
}

}  // namespace VtUI
