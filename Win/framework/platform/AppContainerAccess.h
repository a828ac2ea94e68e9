// Lets Internet Explorer's AppContainer tabs read and execute a file: when neither
// "ALL APPLICATION PACKAGES" nor IE's capability SID already may, one allow entry for the
// capability SID is merged into the file's DACL. Repeating it is harmless.
#pragma once

#include "ObjectSecurity.h"

#include <string>

namespace Util {

// Throws what ObjectSecurity throws; writes nothing when the rights are already there or
// cannot be asked for (errors 5, 1332, 8519).
void GrantAppContainerAccess(const std::wstring& path);

// The same decision on a record already read, with the given rights query.
void GrantAppContainerAccess(ObjectSecurity& security, const EffectiveRightsQuery& query);

// Whether `rights` hold every bit of read and execute (0x1200A9).
bool HasReadExecute(ACCESS_MASK rights);

}  // namespace Util
