// Registration of the add-on object: the registry script (resource "REGISTRY" 110) and,
// on Windows 8 and later, read and execute rights on the module for AppContainer tabs.
#include "BrowserHelperObject.h"
#include "resource.h"

#include "base/ModuleLoaderPath.h"
#include "base/TextComparison.h"
#include "comlib/ComModule.h"
#include "identity/ProductIdentity.h"
#include "platform/AppContainerAccess.h"
#include "platform/ShellStrings.h"

#include <boost/algorithm/string/predicate.hpp>

#include <windows.h>
#include <knownfolders.h>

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

// AppContainer processes may not read files outside the system's own folders unless
// their rights say so; the program-files (x86) folder is readable for them already. The
// path is the one the registrar writes, read whole: a path cut short would name another
// file, or none.
void GrantAppContainerAccessOutsideProgramFiles()
{
    const std::wstring modulePath = Util::GetModuleLoaderPath(ComLib::GetModule().GetModuleInstance());
    const std::wstring programFiles = Util::GetKnownFolder(FOLDERID_ProgramFilesX86);
    if (!programFiles.empty() && !boost::algorithm::starts_with(modulePath, programFiles, Util::IsEqualUpperCased()))
        Util::GrantAppContainerAccess(modulePath);
}

}  // namespace

HRESULT BrowserHelperObject::UpdateRegistry(BOOL doRegister)
{
    if (IsWindows8OrLater())
        GrantAppContainerAccessOutsideProgramFiles();

    const std::wstring clsid = Util::GetCLSIDString(CLSID_BrowserHelperObject);
    // StringFromCLSID fails only for want of memory.
    if (clsid.empty())
        return E_OUTOFMEMORY;

    const ComLib::ScriptReplacements replacements = {
        {L"BHOCLSID", clsid},
        {L"BHONAME", VtUI::GetProductName()},
    };
    return ComLib::GetModule().UpdateRegistryFromResource(IDR_BROWSER_HELPER_OBJECT, doRegister != FALSE,
                                                          replacements);
}
