#include "RegistrationVersions.h"

#include "ProductIdentifiers.h"

#include "options/AppOptions.h"
#include "platform/RegistryKey.h"

#include <string>

namespace {

constexpr wchar_t kMachineValueName[] = L"IERegVersion";
constexpr char kUserOptionName[] = "IERegVersion";

}  // namespace

bool IsUserRegistrationDue()
{
    Util::RegistryKey machineKey;
    if (!machineKey.Open(false, Util::RegistryKey::GetLocalMachineName(), Product::kRegistryKeyPath))
        return false;  // the plug-in was never installed for the machine
    std::wstring machineVersion;
    if (!machineKey.ReadString(kMachineValueName, machineVersion))
        return false;  // missing, or not a string: nothing to bring the user up to
    return machineVersion != Cmn::AppOptions::GetString(kUserOptionName, std::wstring());
}
