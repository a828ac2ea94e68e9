#include "SecurityHolders.h"

#include "base/Checks.h"
#include "base/Exceptions.h"

#include <string>

namespace Util {

std::shared_ptr<AutoFreeSid> GetIEAppContainerSid()
{
    SID_IDENTIFIER_AUTHORITY appPackageAuthority = SECURITY_APP_PACKAGE_AUTHORITY;
    PSID sid = nullptr;
    ThrowLastErrorIfFalse(::AllocateAndInitializeSid(&appPackageAuthority, 2, SECURITY_CAPABILITY_BASE_RID, 4096, 0,
                                                     0, 0, 0, 0, 0, &sid),
                          "Failed to get IE App Container SID");
    return std::make_shared<AutoFreeSid>(sid);
}

std::shared_ptr<AutoCloseSecurityDescriptor> CreateAbsoluteSecurityDescriptor()
{
    auto descriptor = std::make_shared<AutoCloseSecurityDescriptor>(
        ThrowLastErrorIfNull(::LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH),
                             "Failed to attach to create security flags. Step #2 failed."));
    ThrowLastErrorIfFalse(::InitializeSecurityDescriptor(descriptor->Get(), SECURITY_DESCRIPTOR_REVISION),
                          "Failed to attach to create security flags. Step #3 failed.");
    return descriptor;
}

}  // namespace Util
