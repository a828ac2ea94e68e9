// The worker that sends one error report to the error server, reporting its progress to
// a window with WM_UPLOAD_PROGRESS. It owns itself while it runs: the window may go away,
// or drop its reference after a cancel, and the worker ends on its own at its next report.
#pragma once

#include "ReportRequest.h"

#include "classlib/CWinThread.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace VtUI {

// The failure when the connection ended before the server answered.
constexpr char kConnectionLostText[] = "The connection to Corvane error server was lost before it answered";

class ErrorReportUploadThread : public CWinThread, public std::enable_shared_from_this<ErrorReportUploadThread> {
public:
    // Ends the transfer quietly once the user cancelled.
    class FileUploadCancelException : public std::runtime_error {
    public:
        FileUploadCancelException() : std::runtime_error("Upload cancelled") {}
    };

    // Makes a worker and starts its thread. Throws std::runtime_error "Failed to start
    // loading thread" when the thread cannot be started.
    static std::shared_ptr<ErrorReportUploadThread> Create(const std::wstring& dumpPath, const std::wstring& details,
                                                           const std::wstring& email, const std::string& reportId,
                                                           HWND callbackWnd);

    // Asks the worker to stop at its next progress report; safe from any thread. False when
    // the server has already answered: the report has arrived, and the cancel changes nothing.
    bool Cancel();
    // Whether the request had been laid out and its sending begun: a failure from then on
    // (no connection, a broken one, the server's refusal) may not happen at another try,
    // while one before it (the dump unreadable, too large) would.
    bool TransferStarted() const { return m_transferStarted; }
    // Whether the server refused the report for good (a 4xx): sent again, it would be too.
    bool Refused() const { return m_refused; }

    BOOL InitInstance() override { return TRUE; }
    // The thread body: the upload, then a failure's text to the window (a cancel reports
    // nothing). The worker may be destroyed as it returns.
    int Run() override;

private:
    ErrorReportUploadThread(const std::wstring& dumpPath, const std::wstring& details, const std::wstring& email,
                            const std::string& reportId, HWND callbackWnd);

    void Start();
    // Throws FileUploadCancelException after a cancel, and std::runtime_error "Callback
    // window not available" when the window is gone or answers 0.
    void ReportProgress(int percentage, const std::wstring& text);
    // The checks of ReportProgress without sending anything: a cancel, a window gone.
    void ThrowUnlessTransferMayGoOn() const;
    // Sends the request, then reports 100 with the server's prompt; every handle is closed
    // on return.
    void Upload();
    // The server's prompt after the answer's `status`; a status other than 2xx throws, naming
    // it (or the lost connection, for the 0 of an answer that never came). An answered
    // request counts as delivered unless the user had cancelled before.
    std::wstring ReceiveAnswer(ReportRequest& request, DWORD status);

    // Holds the worker alive from Start until Run takes it over.
    std::shared_ptr<ErrorReportUploadThread> m_self;
    std::wstring m_email;
    std::wstring m_details;
    std::wstring m_dumpPath;
    std::string m_reportId;
    HWND m_callbackWnd;
    // Moves once, from Running to Cancelled (by the dialog) or to Delivered (by the worker):
    // whichever comes first decides.
    enum class TransferState { Running, Cancelled, Delivered };
    std::atomic<TransferState> m_state{TransferState::Running};
    std::atomic<bool> m_transferStarted{false};
    std::atomic<bool> m_refused{false};
};

}  // namespace VtUI
