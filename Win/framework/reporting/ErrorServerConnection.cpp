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
    return AutoCloseInternetHandle(Util::ThrowLastErrorIfNull(
        ::InternetOpenW(CWinApp::GetCurrentAppName().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
        "InternetOpen failed"));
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
    return AutoCloseInternetHandle(
        Util::ThrowLastErrorIfNull(::HttpOpenRequestW(connection, L"POST", url.path.c_str(), nullptr, nullptr,
                                                      nullptr, url.secure ? INTERNET_FLAG_SECURE : 0, 0),
                                   "Failed to connect to Corvane error server #2"));
}

}  // namespace VtUI
