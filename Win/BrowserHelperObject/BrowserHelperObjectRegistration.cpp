// Registration of the add-on object: the registry script (resource "REGISTRY" 110) and,
// on Windows 8 and later, read and execute rights on the module for AppContainer tabs.
#include "BrowserHelperObject.h"
#include "resource.h"

#include "appcore/ProductIdentity.h"
#include "comlib/ComModule.h"
#include "platform/AppContainerAccess.h"
#include "platform/Paths.h"

#include <boost/algorithm/string/predicate.hpp>

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace {

// Windows 8 (6.2) or later, as GetVersionExW reports it; false when it fails.
bool IsWindows8OrLater()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

// Empty when the folder cannot be read.
std::wstring ProgramFilesX86Folder()
{
    PWSTR folder = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, &folder)))
        result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

// AppContainer processes may not read files outside the system's own folders unless
// their rights say so; the program-files (x86) folder is readable for them already.
void GrantAppContainerAccessOutsideProgramFiles()
{
    const std::wstring modulePath = Util::GetModulePathName(ComLib::GetModule().GetModuleInstance());
    const std::wstring programFiles = ProgramFilesX86Folder();
    if (!programFiles.empty() && !boost::algorithm::istarts_with(modulePath, programFiles))
        Util::GrantAppContainerAccess(modulePath);
}

}  // namespace

HRESULT BrowserHelperObject::UpdateRegistry(BOOL doRegister)
{
    if (IsWindows8OrLater())
        GrantAppContainerAccessOutsideProgramFiles();

    LPOLESTR clsidText = nullptr;
    const HRESULT hr = ::StringFromCLSID(CLSID_BrowserHelperObject, &clsidText);
    if (FAILED(hr))
        return hr;
    const std::wstring clsid = clsidText;
    ::CoTaskMemFree(clsidText);

    const ComLib::ScriptReplacements replacements = {
        {L"BHOCLSID", clsid},
        {L"BHONAME", VtUI::GetProductName()},
    };
    return ComLib::GetModule().UpdateRegistryFromResource(IDR_BROWSER_HELPER_OBJECT, doRegister != FALSE,
                                                          replacements);
}
