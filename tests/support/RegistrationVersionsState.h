// The two plug-in versions the registration helper compares, owned by one test: the one
// installed for the machine ("IERegVersion" of HKLM\Software\Corvane Limited\Vantrel in
// the 32-bit view) and the one last registered for the current user ("IERegVersion" under
// HKCU\Software\Corvane Limited\Vantrel\IE_Plugin). Both are removed when the object is
// made (also what a crashed run left) and when it goes. Tests that use it share the lock
// machine_registration.
#pragma once

#include <string>

namespace TestSupport {

class RegistrationVersionsState {
public:
    RegistrationVersionsState();
    ~RegistrationVersionsState();
    RegistrationVersionsState(const RegistrationVersionsState&) = delete;
    RegistrationVersionsState& operator=(const RegistrationVersionsState&) = delete;

    // The machine key without the value. Each setter creates the keys it needs and throws
    // std::runtime_error when the registry refuses.
    void CreateMachineKey() const;
    void SetMachineVersion(const std::wstring& version) const;
    void SetUserVersion(const std::wstring& version) const;

private:
    // The machine key goes with everything below it; of the user's option key only the
    // value goes, since the key holds the add-on's other options.
    static void Remove();
};

}  // namespace TestSupport
