#include "ScratchRegistryKey.h"

#include "PerProcessName.h"

#include <stdexcept>
#include <vector>

namespace TestSupport {

ScratchRegistryKey::ScratchRegistryKey(HKEY root, std::wstring subKeyPath, REGSAM view)
    : m_root(root), m_path(std::move(subKeyPath)), m_view(view)
{
    RemoveTree(m_root, m_path, m_view);
    RemoveLeftOverSiblings();
}

ScratchRegistryKey::~ScratchRegistryKey()
{
    RemoveTree(m_root, m_path, m_view);
}

void ScratchRegistryKey::RemoveTree(HKEY root, const std::wstring& path, REGSAM view)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteTreeW(key, nullptr);
    ::RegCloseKey(key);
    ::RegDeleteKeyExW(root, path.c_str(), view, 0);
}

void ScratchRegistryKey::RemoveLeftOverSiblings() const
{
    const std::wstring parent = m_path.substr(0, m_path.find_last_of(L'\\'));
    HKEY key = nullptr;
    if (::RegOpenKeyExW(m_root, parent.c_str(), 0, KEY_READ | m_view, &key) != ERROR_SUCCESS)
        return;
    std::vector<std::wstring> leftOvers;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (IsLeftOver(name))
            leftOvers.push_back(parent + L"\\" + name);
    }
    ::RegCloseKey(key);
    for (const auto& path : leftOvers)
        RemoveTree(m_root, path, m_view);
}

void ScratchRegistryKey::Write(const std::wstring& name, DWORD type, const void* data, DWORD byteCount) const
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | m_view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create the scratch key");
    const LSTATUS status = ::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), byteCount);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot write a scratch value");
}

void ScratchRegistryKey::WriteString(const std::wstring& name, const std::wstring& text, DWORD type) const
{
    Write(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ScratchRegistryKey::WriteDWORD(const std::wstring& name, DWORD value) const
{
    Write(name, REG_DWORD, &value, sizeof(value));
}

bool ScratchRegistryKey::Exists() const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_READ | m_view, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

bool ScratchRegistryKey::Read(const std::wstring& name, DWORD& type, std::vector<BYTE>& data) const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_READ | m_view, &key) != ERROR_SUCCESS)
        return false;
    data.assign(65536, 0);
    DWORD byteCount = static_cast<DWORD>(data.size());
    const LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &byteCount);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return false;
    data.resize(byteCount);
    return true;
}

}  // namespace TestSupport
