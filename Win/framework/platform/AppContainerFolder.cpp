#include "AppContainerFolder.h"

#include "LazyProcBinding.h"

#include "base/AutoCloseHandle.h"
#include "base/Exceptions.h"

#include <objbase.h>
#include <sddl.h>

namespace Util {

namespace {

// Windows 8 and later; bound on first use, so that older systems load the program.
LazyProcBinding s_getAppContainerFolderPath(L"userenv.dll", "GetAppContainerFolderPath");
using GetAppContainerFolderPathProc = HRESULT(WINAPI*)(PCWSTR sid, PWSTR* path);

}  // namespace

std::vector<BYTE> CurrentAppContainerSid()
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return {};
    const AutoCloseHandle token(rawToken);
    // Windows before 8 knows neither information class and fails: no container there.
    DWORD isAppContainer = 0;
    DWORD size = sizeof isAppContainer;
    if (!::GetTokenInformation(token.Get(), TokenIsAppContainer, &isAppContainer, size, &size) || !isAppContainer)
        return {};
    size = 0;
    ::GetTokenInformation(token.Get(), TokenAppContainerSid, nullptr, 0, &size);
    std::vector<BYTE> record(size);
    if (size < sizeof(TOKEN_APPCONTAINER_INFORMATION) ||
        !::GetTokenInformation(token.Get(), TokenAppContainerSid, record.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_APPCONTAINER_INFORMATION*>(record.data())->TokenAppContainer;
    if (!sid || !::IsValidSid(sid))
        return {};
    const auto* first = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(first, first + ::GetLengthSid(sid));
}

std::wstring CurrentAppContainerFolder()
{
    std::vector<BYTE> sid = CurrentAppContainerSid();
    if (sid.empty())
        return std::wstring();
    wchar_t* sidText = nullptr;
    if (!::ConvertSidToStringSidW(static_cast<PSID>(sid.data()), &sidText))
        throw Win32Exception(L"Failed to convert the AppContainer SID", ::GetLastError());
    const std::wstring text = sidText;
    ::LocalFree(sidText);
    PWSTR path = nullptr;
    const HRESULT result =
        s_getAppContainerFolderPath.ResolveAs<GetAppContainerFolderPathProc>()(text.c_str(), &path);
    if (FAILED(result) || !path)
        throw Win32Exception(L"Failed to find the folder of AppContainer " + text, static_cast<DWORD>(result));
    const std::wstring folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

std::wstring NamedAppContainerFolder(const std::wstring& localAppData, const wchar_t* name)
{
    return localAppData + L"\\Packages\\" + name + L"\\AC";
}

}  // namespace Util
