// The WinINet steps that open a POST request to the error server. Each step throws
// Util::Win32Exception naming the step when the system call fails.
#pragma once

#include "InternetHandle.h"

#include <string>

namespace VtUI {

// The parts of the error server's address that are used: a port written in it and any
// query are not.
struct ErrorServerUrlParts {
    bool secure;  // https: port 443 and a secure request; anything else: port 80
    std::wstring host;
    std::wstring path;
};

// Throws std::runtime_error "Invalid Error server URL" when `url` cannot be parsed or names
// no host.
ErrorServerUrlParts ParseErrorServerUrl(const std::wstring& url);

// How long one connect, one send or one wait for the answer may take.
constexpr DWORD kNetworkTimeoutMs = 30000;

// A session with the system's proxy settings, named after the application, whose connects,
// sends and receives fail after kNetworkTimeoutMs.
AutoCloseInternetHandle OpenInternetSession();
// A connection to the error server's host on port 443 (https) or 80.
AutoCloseInternetHandle ConnectToErrorServer(HINTERNET session);
// A POST request for the error server's path; secure for https. It follows no redirect.
AutoCloseInternetHandle OpenUploadRequest(HINTERNET connection);

}  // namespace VtUI
