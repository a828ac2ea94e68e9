// Sending a request body of known length in pieces and reading the reply, over an open
// WinINet request. Failed system calls throw Util::Win32Exception naming the step.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <string>

namespace VtUI {

// Adds one request header line (ended by CR LF).
void AddRequestHeader(HINTERNET request, const std::wstring& header);
// Sends the request line and headers of a body of `totalLength` bytes.
void StartRequest(HINTERNET request, DWORD totalLength);
// Writes all `length` bytes; a call that fails or writes nothing before the end throws.
void WriteAll(HINTERNET request, const void* data, std::size_t length);
// Ends the body and waits for the reply's headers.
void EndRequest(HINTERNET request);
// The reply's status code; throws when the reply has none as a number.
DWORD QueryStatusCode(HINTERNET request);
// Reads exactly `count` bytes into `buffer`; returns `count`, or 0 when a read fails or the
// reply ends first (what that pass had read is dropped).
std::size_t ReadExactly(HINTERNET request, char* buffer, std::size_t count);
// The reply's body, as far as the server makes it available, up to `maxBytes`: reading
// stops there, so a huge or endless reply neither fills the memory nor holds the caller.
std::string ReadReply(HINTERNET request, std::size_t maxBytes);

}  // namespace VtUI
