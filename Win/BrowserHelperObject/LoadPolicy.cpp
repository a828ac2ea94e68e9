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

// Each option is read only where it can change the answer: every read is a round trip to
// the registry in every browser frame's start.
bool IsLoadAllowed(const std::wstring& hostFileName)
{
    if (!IsOwnHost(hostFileName) && Cmn::AppOptions::GetBool("NoLoadBHO", false))
        return false;
    if (!Util::EqualsIgnoringCase(hostFileName, L"explorer.exe"))
        return true;
    return Cmn::AppOptions::GetBool("AllowExplorerBHO", false);
}
