#include "ShellStrings.h"

#include "base/AutoClose.h"

#include <objbase.h>
#include <shlobj.h>

namespace Util {

namespace {

bool BoolFromCoTaskMemFree(wchar_t* text)
{
    ::CoTaskMemFree(text);
    return true;
}

using AutoCoTaskMemString = Cmn::AutoClose<wchar_t*, BoolFromCoTaskMemFree, nullptr>;

}  // namespace

std::wstring GetKnownFolder(REFGUID folderId)
{
    wchar_t* path = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(folderId, 0, nullptr, &path);
    // The shell may hand out memory even on failure; it is released either way.
    AutoCoTaskMemString holder(path);
    if (FAILED(hr) || path == nullptr)
        return std::wstring();
    return path;
}

std::wstring GetCLSIDString(REFCLSID clsid)
{
    wchar_t* text = nullptr;
    const HRESULT hr = ::StringFromCLSID(clsid, &text);
    AutoCoTaskMemString holder(text);
    if (hr != S_OK || text == nullptr)
        return std::wstring();
    return text;
}

}  // namespace Util
