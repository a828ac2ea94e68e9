#include "RegistrationVersionsState.h"

#include "PlugInOption.h"

namespace TestSupport {

namespace {

constexpr REGSAM kMachineView = KEY_WOW64_32KEY;

}  // namespace

RegistrationVersionsState::RegistrationVersionsState()
    : m_createdMachineKeys(HKEY_LOCAL_MACHINE, kMachineKeyPath, kMachineView),
      m_createdUserKeys(HKEY_CURRENT_USER, kPlugInOptionKeyPath, 0),
      m_machineKey(HKEY_LOCAL_MACHINE, kMachineKeyPath, kMachineView)
{
    RemoveUserValue();
}

RegistrationVersionsState::~RegistrationVersionsState()
{
    RemoveUserValue();
}

void RegistrationVersionsState::SetMachineVersion(const std::wstring& version) const
{
    m_machineKey.WriteString(kValueName, version);
}

void RegistrationVersionsState::SetUserVersion(const std::wstring& version) const
{
    SetUserValue(REG_SZ, version.c_str(), static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
}

void RegistrationVersionsState::SetUserValue(DWORD type, const void* data, DWORD byteCount) const
{
    WritePlugInOption(kValueName, type, data, byteCount);
}

void RegistrationVersionsState::RemoveUserValue()
{
    RemovePlugInOption(kValueName);
}

}  // namespace TestSupport
