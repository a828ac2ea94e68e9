/*
 * Puts the machine and user version values into the registry for a test and clears them before and
 * after it. Machine access goes through the 32-bit view, so a 64-bit test program reaches the same
 * key as a 32-bit one. The setters share WriteVersion, which differs only in root, path and view.
 */
#include "RegistrationVersionsState.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

namespace {

constexpr wchar_t kMachineParentPath[] = L"Software\\Corvane Limited";
constexpr wchar_t kMachineKeyName[] = L"Vantrel";
constexpr wchar_t kMachineKeyPath[] = L"Software\\Corvane Limited\\Vantrel";
constexpr wchar_t kUserKeyPath[] = L"Software\\Corvane Limited\\Vantrel\\IE_Plugin";
constexpr wchar_t kValueName[] = L"IERegVersion";

void WriteVersion(HKEY root, const wchar_t* path, REGSAM view, const std::wstring& version)
{
    HKEY key = nullptr;
    LSTATUS status =
        ::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        // The size is in bytes and includes the terminator: "11.0.25" has 7 characters, so (7 + 1)
        // * 2 = 16 bytes.
        status = ::RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                                  static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot write IERegVersion, error " + std::to_string(status));
}

}  // namespace

RegistrationVersionsState::RegistrationVersionsState()
{
    Remove();
}

RegistrationVersionsState::~RegistrationVersionsState()
{
    Remove();
}

void RegistrationVersionsState::CreateMachineKey() const
{
    HKEY key = nullptr;
    // An existing key is simply opened, with its values kept, so the key lacks the version only if
    // none was set before.
    const LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMachineKeyPath, 0, nullptr, 0,
                                             KEY_READ | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the machine key, error " + std::to_string(status));
    ::RegCloseKey(key);
}

void RegistrationVersionsState::SetMachineVersion(const std::wstring& version) const
{
    WriteVersion(HKEY_LOCAL_MACHINE, kMachineKeyPath, KEY_WOW64_32KEY, version);
}

void RegistrationVersionsState::SetUserVersion(const std::wstring& version) const
{
    WriteVersion(HKEY_CURRENT_USER, kUserKeyPath, 0, version);
}

void RegistrationVersionsState::Remove()
{
    HKEY parent = nullptr;
    // RegDeleteTreeW has no parameter for the registry view, so the parent is opened in the 32-bit
    // view and the key is deleted relative to that handle. If the parent cannot be opened, the
    // machine part is skipped and the user's value is still deleted.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineParentPath, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
        ERROR_SUCCESS) {
        ::RegDeleteTreeW(parent, kMachineKeyName);
        ::RegCloseKey(parent);
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUserKeyPath, kValueName);
}

}  // namespace TestSupport
