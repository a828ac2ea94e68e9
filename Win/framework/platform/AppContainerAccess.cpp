#include "AppContainerAccess.h"

namespace Util {

bool HasReadExecute(ACCESS_MASK rights)
{
    return (rights & kReadExecuteRights) == kReadExecuteRights;
}

void GrantAppContainerAccess(ObjectSecurity& security, const EffectiveRightsQuery& query)
{
    if (HasReadExecute(security.GetAppContainerRights(query)))
        return;
    const auto capabilitySid = GetIEAppContainerSid();
    security.GrantReadExecute(capabilitySid->Get());
}

void GrantAppContainerAccess(const std::wstring& path)
{
    ObjectSecurity security(path);
    GrantAppContainerAccess(security, QueryEffectiveRightsFromAcl);
}

}  // namespace Util
