#include "LoadPolicy.h"

#include "base/TextComparison.h"
#include "options/AppOptions.h"

namespace {

bool IsOwnHost(const std::wstring& hostFileName)
{
    for (const wchar_t* name : {L"regsvr32.exe", L"vantrel.exe", L"vantrelpro.exe"}) {
        if (Util::EqualsIgnoringCase(hostFileName, name))
            return true;
    }
    return false;
}

}  // namespace

bool IsLoadAllowed(const std::wstring& hostFileName)
{
    if (Cmn::AppOptions::GetBool("NoLoadBHO", false) && !IsOwnHost(hostFileName))
        return false;
    if (Cmn::AppOptions::GetBool("AllowExplorerBHO", false))
        return true;
    return !Util::EqualsIgnoringCase(hostFileName, L"explorer.exe");
}
