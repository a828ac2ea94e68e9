#include "ReportRequest.h"

#include "DumpFile.h"
#include "ErrorServerConnection.h"
#include "InternetTransfer.h"
#include "ReportId.h"

#include <algorithm>
#include <array>

namespace VtUI {

namespace {

// Only one chunk of the dump is in memory at a time.
constexpr DWORD kDumpChunkSize = 4000;

}  // namespace

ReportRequest::ReportRequest(const std::vector<FormField>& fields, const std::wstring& dumpPath,
                             const std::string& dumpName, const std::string& reportId)
    : m_reportId(reportId)
{
    if (!dumpPath.empty()) {
        m_file = OpenDumpFile(dumpPath);
        m_dumpSize = GetDumpFileSize(m_file.Get(), dumpPath);
    }
    // The body and its length are settled before any connection opens: a dump too large for
    // one request fails here, with nothing sent.
    m_boundary = ChooseBoundary(fields, dumpName);
    m_head = BuildBodyHead(m_boundary, fields, dumpName);
    m_tail = BuildBodyTail(m_boundary);
    m_bodyLength = RequestBodyLength(m_head.size(), m_dumpSize, m_tail.size(), dumpPath);
}

DWORD ReportRequest::Send(const TransferProgress& progress)
{
    m_session = OpenInternetSession();
    m_connection = ConnectToErrorServer(m_session.Get());
    m_request = OpenUploadRequest(m_connection.Get());
    progress(5);
    AddRequestHeader(m_request.Get(), BuildContentTypeHeader(m_boundary));
    if (!m_reportId.empty())
        AddRequestHeader(m_request.Get(), BuildReportIdHeader(m_reportId));
    StartRequest(m_request.Get(), m_bodyLength);

    progress(10);
    WriteAll(m_request.Get(), m_head.data(), m_head.size());
    progress(20);
    if (m_file.IsValid())
        SendDumpFile(progress);
    WriteAll(m_request.Get(), m_tail.data(), m_tail.size());
    progress(95);

    EndRequest(m_request.Get());
    return QueryStatusCode(m_request.Get());
}

std::wstring ReportRequest::ReadPrompt()
{
    return PromptFromReply(ReadReply(m_request.Get(), kLongestPromptReply + 1));
}

void ReportRequest::SendDumpFile(const TransferProgress& progress)
{
    std::array<char, kDumpChunkSize> chunk;
    for (std::uint64_t sent = 0; sent < m_dumpSize;) {
        const auto length = static_cast<DWORD>(std::min<std::uint64_t>(kDumpChunkSize, m_dumpSize - sent));
        ReadDumpChunk(m_file.Get(), chunk.data(), length);
        WriteAll(m_request.Get(), chunk.data(), length);
        sent += length;
        progress(ProgressAfterDumpBytes(sent, m_dumpSize));
    }
}

}  // namespace VtUI
