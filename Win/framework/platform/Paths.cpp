#include "Paths.h"

#include "base/AutoFindClose.h"
#include "base/ModuleLoaderPath.h"
#include "base/TextConversion.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Util {

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Nothing there, or nothing we may look at: the caller's text is then as good as it gets.
bool IsMissingOrClosedToUs(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

// A path taken apart as this toolchain's standard filesystem path class does it: a root
// name (a drive: any unit but a separator, then a colon), a root directory (the first
// separator after it), and after all the separators there the relative part. A leading
// "\\server" is no root name to it. The class itself is not used: it brings the standard
// library's locales, and all their code, into every module.
std::size_t RootNameEnd(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':' && !IsSeparator(path[0]) ? 2 : 0;
}

std::size_t RelativePartStart(const std::wstring& path)
{
    std::size_t start = RootNameEnd(path);
    while (start < path.size() && IsSeparator(path[start]))
        ++start;
    return start;
}

[[noreturn]] void ThrowLongFileNameFailure(const std::wstring& path, DWORD error)
{
    throw std::runtime_error("GetLongFileName(" + WideToUtf8(path) + ") failed. Error = " + std::to_string(error));
}

}  // namespace

std::wstring GetModulePathName(HMODULE module)
{
    return GetLongPath(GetModuleLoaderPath(module));
}

std::wstring GetExecutableFileName()
{
    // Fixed for the life of the process, and every load of the add-on asks for it. A first
    // attempt that throws is made again on the next call.
    static const std::wstring name = GetLongFileName(GetModuleLoaderPath(nullptr));
    return name;
}

std::wstring GetLongFileName(const std::wstring& path)
{
    // The search would take these as wildcards and name some other file; no file name
    // holds one. The "\\?\" of an extended-length path is no wildcard.
    const std::size_t nameStart = path.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
    if (path.find_first_of(L"*?<>\"", nameStart) != std::wstring::npos)
        ThrowLongFileNameFailure(path, ERROR_INVALID_NAME);
    WIN32_FIND_DATAW found;
    const AutoFindClose search(
        ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search.IsValid()) {
        const DWORD error = ::GetLastError();
        if (IsMissingOrClosedToUs(error))
            return GetPathLeaf(path);
        ThrowLongFileNameFailure(path, error);
    }
    return found.cFileName;
}

std::wstring GetLongPath(const std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
    if (length == 0) {
        const DWORD error = ::GetLastError();
        if (IsMissingOrClosedToUs(error))
            return path;
        throw std::runtime_error("GetLongPath(" + WideToUtf8(path) + ") failed. Error = " + std::to_string(error) +
                                 " ret = " + std::to_string(length));
    }
    if (length >= MAX_PATH)
        throw std::runtime_error("The long path name of '" + WideToUtf8(path) +
                                 "' exceeds 260 characters and cannot be opened. Length = " + std::to_string(length));
    return buffer;
}

std::wstring GetPathLeaf(const std::wstring& path)
{
    const std::size_t relative = RelativePartStart(path);
    if (relative == path.size())
        return std::wstring();
    if (IsSeparator(path.back()))
        return L".";
    // npos + 1 is 0: a path without a separator is its own leaf, after a drive's colon.
    const std::size_t afterLastSeparator = path.find_last_of(L"\\/") + 1;
    return path.substr(std::max(relative, afterLastSeparator));
}

std::wstring GetParentFolder(const std::wstring& path)
{
    const std::size_t relative = RelativePartStart(path);
    if (relative == path.size())
        return path;
    // The last component (empty after a trailing separator), then the separators before it.
    std::size_t end = path.size();
    while (end > relative && !IsSeparator(path[end - 1]))
        --end;
    while (end > relative && IsSeparator(path[end - 1]))
        --end;
    if (end > relative)
        return path.substr(0, end);
    // Only the root is left: its name and its directory's one separator.
    const std::size_t rootName = RootNameEnd(path);
    return path.substr(0, rootName < relative ? rootName + 1 : rootName);
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    const wchar_t last = folder.back();
    if (IsSeparator(last) || last == L':' || IsSeparator(name.front()))
        return folder + name;
    return folder + L'\\' + name;
}

std::wstring GetTempFolder()
{
    wchar_t buffer[MAX_PATH] = L"c:\\";
    // Unchecked on purpose: a buffer the system did not fill still holds the preset.
    ::GetTempPathW(MAX_PATH, buffer);
    return buffer;
}

std::wstring GetSystemFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace Util
