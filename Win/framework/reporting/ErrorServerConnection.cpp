#include "ErrorServerConnection.h"

#include "ErrorServerAddress.h"

#include "base/Checks.h"
#include "base/TextConversion.h"
#include "classlib/CWinApp.h"

#include <stdexcept>

namespace VtUI {

namespace {

ErrorServerUrlParts CurrentErrorServerUrl()
{
    return ParseErrorServerUrl(Util::AnsiToWide(GetErrorServerUrl()));
}

}  // namespace

ErrorServerUrlParts ParseErrorServerUrl(const std::wstring& url)
{
    // Non-zero lengths with null buffers: the call points into `url` and sets the lengths.
    URL_COMPONENTSW components = {};
    components.dwStructSize = sizeof(components);
    components.dwHostNameLength = 1;
    components.dwUrlPathLength = 1;
    components.dwExtraInfoLength = 1;
    if (!::InternetCrackUrlW(url.c_str(), 0, 0, &components) || components.dwHostNameLength == 0)
        throw std::runtime_error("Invalid Error server URL");
    return {components.nScheme == INTERNET_SCHEME_HTTPS,
            std::wstring(components.lpszHostName, components.dwHostNameLength),
            std::wstring(components.lpszUrlPath, components.dwUrlPathLength)};
}

AutoCloseInternetHandle OpenInternetSession()
{
    AutoCloseInternetHandle session(Util::ThrowLastErrorIfNull(
        ::InternetOpenW(CWinApp::GetCurrentAppName().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
        "InternetOpen failed"));
    // Without them a server that accepts and then says nothing holds the sender as long as
    // it likes. The connection and requests made from the session take them over.
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD timeoutMs = kNetworkTimeoutMs;
        Util::ThrowLastErrorIfFalse(::InternetSetOptionW(session.Get(), option, &timeoutMs, sizeof(timeoutMs)),
                                    "InternetSetOption failed");
    }
    return session;
}

AutoCloseInternetHandle ConnectToErrorServer(HINTERNET session)
{
    const ErrorServerUrlParts url = CurrentErrorServerUrl();
    const INTERNET_PORT port = url.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    return AutoCloseInternetHandle(Util::ThrowLastErrorIfNull(
        ::InternetConnectW(session, url.host.c_str(), port, L"", nullptr, INTERNET_SERVICE_HTTP, 0, 0),
        "Failed to connect to Corvane error server"));
}

AutoCloseInternetHandle OpenUploadRequest(HINTERNET connection)
{
    const ErrorServerUrlParts url = CurrentErrorServerUrl();
    // A redirect is the error server's answer, not a place to send the report to: followed,
    // the body goes elsewhere or is lost (a 302 is followed with a GET), and the page found
    // there would count as delivery.
    const DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | (url.secure ? INTERNET_FLAG_SECURE : 0);
    return AutoCloseInternetHandle(Util::ThrowLastErrorIfNull(
        ::HttpOpenRequestW(connection, L"POST", url.path.c_str(), nullptr, nullptr, nullptr, flags, 0),
        "Failed to connect to Corvane error server #2"));
}

}  // namespace VtUI
