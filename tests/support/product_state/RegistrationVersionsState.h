// The two plug-in versions that decide whether the registration helper calls the engine:
// the machine-wide "IERegVersion" (HKEY_LOCAL_MACHINE\Software\Corvane Limited\Vantrel,
// 32-bit view) and the per-user one (below HKEY_CURRENT_USER, in the IE_Plugin key of the
// same path). Owned for one test: both are removed when it starts (also after a crashed
// run) and when it ends, and keys that the test created on the way are removed again.
#pragma once

#include "support/registry_and_files/CreatedRegistryKeys.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <windows.h>

#include <string>

namespace TestSupport {

class RegistrationVersionsState {
public:
    static constexpr wchar_t kMachineKeyPath[] = L"Software\\Corvane Limited\\Vantrel";
    static constexpr wchar_t kValueName[] = L"IERegVersion";

    RegistrationVersionsState();
    ~RegistrationVersionsState();

    RegistrationVersionsState(const RegistrationVersionsState&) = delete;
    RegistrationVersionsState& operator=(const RegistrationVersionsState&) = delete;

    // The machine-wide key, with "IERegVersion" or with another value only. Each writer
    // throws std::runtime_error when the registry refuses.
    const ScratchRegistryKey& MachineKey() const { return m_machineKey; }
    void SetMachineVersion(const std::wstring& version) const;
    // The per-user value; the IE_Plugin key itself is shared with the add-on's options and
    // is never removed when it was there before.
    void SetUserVersion(const std::wstring& version) const;
    void SetUserValue(DWORD type, const void* data, DWORD byteCount) const;

private:
    static void RemoveUserValue();

    // Declared before the machine-wide key, so that they go after it.
    CreatedRegistryKeys m_createdMachineKeys;
    CreatedRegistryKeys m_createdUserKeys;
    ScratchRegistryKey m_machineKey;
};

}  // namespace TestSupport
