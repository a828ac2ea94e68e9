#include "InternetTransfer.h"

#include "base/Checks.h"
#include "base/Exceptions.h"

#include <algorithm>

namespace VtUI {

namespace {

DWORD BytesAvailable(HINTERNET request)
{
    DWORD available = 0;
    // A failed query counts as the end of the reply.
    if (!::InternetQueryDataAvailable(request, &available, 0, 0))
        return 0;
    return available;
}

}  // namespace

void AddRequestHeader(HINTERNET request, const std::wstring& header)
{
    Util::ThrowLastErrorIfFalse(
        ::HttpAddRequestHeadersW(request, header.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD),
        "Failed to add request headers");
}

void StartRequest(HINTERNET request, DWORD totalLength)
{
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = totalLength;
    Util::ThrowLastErrorIfFalse(::HttpSendRequestExW(request, &buffers, nullptr, HSR_INITIATE | HSR_SYNC, 0),
                                "Failed to start sending Error file");
}

void WriteAll(HINTERNET request, const void* data, std::size_t length)
{
    const char* next = static_cast<const char*>(data);
    while (length > 0) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(length, MAXDWORD));
        Util::ThrowLastErrorIfFalse(::InternetWriteFile(request, next, piece, &written),
                                    "Failed to send data to Error server");
        // A write that took nothing would be retried for ever; it set no last error.
        if (written == 0)
            throw Util::Win32Exception("Failed to send data to Error server", ERROR_WRITE_FAULT);
        next += written;
        length -= written;
    }
}

void EndRequest(HINTERNET request)
{
    Util::ThrowLastErrorIfFalse(::HttpEndRequestW(request, nullptr, HSR_SYNC, 0), "Failed to end upload");
}

DWORD QueryStatusCode(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    Util::ThrowLastErrorIfFalse(
        ::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr),
        "Failed to read status code");
    if (length != sizeof(status))
        throw Util::Win32Exception("Failed to read status code", ERROR_INVALID_DATA);
    return status;
}

std::size_t ReadExactly(HINTERNET request, char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        DWORD read = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(count - done, MAXDWORD));
        if (!::InternetReadFile(request, buffer + done, piece, &read) || read == 0)
            return 0;
        done += read;
    }
    return count;
}

std::string ReadReply(HINTERNET request, std::size_t maxBytes)
{
    std::string reply;
    for (DWORD available = BytesAvailable(request); available != 0 && reply.size() < maxBytes;
         available = BytesAvailable(request)) {
        const std::size_t start = reply.size();
        const std::size_t wanted = std::min<std::size_t>(available, maxBytes - start);
        reply.resize(start + wanted);
        if (ReadExactly(request, &reply[start], wanted) == 0) {
            reply.resize(start);
            break;
        }
    }
    return reply;
}

}  // namespace VtUI
