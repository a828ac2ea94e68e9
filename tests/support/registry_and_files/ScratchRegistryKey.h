// A registry key that belongs to one test process (its name made by PerProcessName):
// removed with everything below it when the test starts and when it ends. Keys that
// crashed test processes left beside it are removed at the start too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

class ScratchRegistryKey {
public:
    // `view` is 0 or KEY_WOW64_32KEY / KEY_WOW64_64KEY for keys below HKEY_LOCAL_MACHINE.
    ScratchRegistryKey(HKEY root, std::wstring subKeyPath, REGSAM view = 0);
    ~ScratchRegistryKey();

    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    const std::wstring& Path() const { return m_path; }

    // Creates the key (and its parents) and writes the raw value.
    void Write(const std::wstring& name, DWORD type, const void* data, DWORD byteCount) const;
    void WriteString(const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) const;
    void WriteDWORD(const std::wstring& name, DWORD value) const;

    bool Exists() const;
    // The raw value; false when it cannot be read.
    bool Read(const std::wstring& name, DWORD& type, std::vector<BYTE>& data) const;

private:
    static void RemoveTree(HKEY root, const std::wstring& path, REGSAM view);
    void RemoveLeftOverSiblings() const;

    HKEY m_root;
    std::wstring m_path;
    REGSAM m_view;
};

}  // namespace TestSupport
