#include "RegisteredHelpers.h"

#include "base/TextConversion.h"
#include "comlib/CRegKey.h"

#include <objbase.h>

namespace BrowserHost {

namespace {

const wchar_t kHelpersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

}  // namespace

std::vector<RegisteredHelper> ReadRegisteredHelpers()
{
    std::vector<RegisteredHelper> helpers;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kHelpersKey, KEY_READ) != ERROR_SUCCESS)
        return helpers;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = ARRAYSIZE(name);
        const LONG result =
            ::RegEnumKeyExW(key.GetHandle(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        RegisteredHelper helper{};
        if (SUCCEEDED(::CLSIDFromString(name, &helper.classId))) {
            helper.name = Util::WideToUtf8(name);
            helpers.push_back(helper);
        }
    }
    return helpers;
}

}  // namespace BrowserHost
