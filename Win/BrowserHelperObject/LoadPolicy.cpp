#include "LoadPolicy.h"

#include "options/AppOptions.h"

#include <boost/algorithm/string/predicate.hpp>

namespace {

bool IsOwnHost(const std::wstring& hostFileName)
{
    for (const wchar_t* name : {L"regsvr32.exe", L"vantrel.exe", L"vantrelpro.exe"}) {
        if (boost::algorithm::iequals(hostFileName, name))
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
    return !boost::algorithm::iequals(hostFileName, L"explorer.exe");
}
