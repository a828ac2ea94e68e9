#include "CreatedRegistryKeys.h"

namespace TestSupport {

namespace {

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// `path` and each of its parents that does not exist, deepest first.
std::vector<std::wstring> MissingKeys(HKEY root, std::wstring path, REGSAM view)
{
    std::vector<std::wstring> missing;
    while (!path.empty() && !KeyExists(root, path, view)) {
        missing.push_back(path);
        const std::size_t separator = path.find_last_of(L'\\');
        path = separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
    }
    return missing;
}

}  // namespace

CreatedRegistryKeys::CreatedRegistryKeys(HKEY root, const std::wstring& path, REGSAM view)
    : m_root(root), m_view(view), m_missingPaths(MissingKeys(root, path, view))
{
}

CreatedRegistryKeys::~CreatedRegistryKeys()
{
    for (const std::wstring& path : m_missingPaths) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(m_root, path.c_str(), 0, KEY_READ | m_view, &key) != ERROR_SUCCESS)
            continue;
        DWORD subkeys = 0;
        DWORD values = 0;
        const LSTATUS status = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                                  nullptr, nullptr, nullptr, nullptr);
        ::RegCloseKey(key);
        if (status != ERROR_SUCCESS || subkeys != 0 || values != 0)
            return;
        ::RegDeleteKeyExW(m_root, path.c_str(), m_view, 0);
    }
}

}  // namespace TestSupport
