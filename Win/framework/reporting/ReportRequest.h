// One error report as one POST request to the error server: the dump opened and the body
// laid out when the object is made, then sent. The upload worker sends through it with
// the progress dialog watching; reports kept after a failed upload are sent through it
// later without any window.
#pragma once

#include "InternetHandle.h"
#include "UploadRequestBody.h"

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VtUI {

// Called with 5, 10 and 20 as the request starts, with the dump's percentage after each of
// its chunks, and with 95 once the body is out; it may throw to stop the transfer.
using TransferProgress = std::function<void(int percentage)>;

class ReportRequest {
public:
    // Opens the dump (an empty path: a report without one), which is sent under the file
    // name `dumpName`, and lays out the body. Throws what opening the dump and the body's
    // length throw: such a report cannot be sent, now or later. Nothing is connected yet.
    // The report's id (ReportId.h) goes with the request; an empty one sends none.
    ReportRequest(const std::vector<FormField>& fields, const std::wstring& dumpPath, const std::string& dumpName,
                  const std::string& reportId);

    // Connects, sends the whole body and waits for the answer's head; returns its status,
    // whatever it is. A failed step (no connection, a broken one, TLS) throws
    // Util::Win32Exception naming it.
    DWORD Send(const TransferProgress& progress);
    // After a 200: the prompt that the reply carries, often empty.
    std::wstring ReadPrompt();

private:
    void SendDumpFile(const TransferProgress& progress);

    Util::AutoCloseFileHandle m_file;
    std::uint64_t m_dumpSize = 0;
    std::string m_reportId;
    std::string m_boundary;
    std::string m_head;
    std::string m_tail;
    DWORD m_bodyLength = 0;
    AutoCloseInternetHandle m_session;
    AutoCloseInternetHandle m_connection;
    AutoCloseInternetHandle m_request;
};

}  // namespace VtUI
