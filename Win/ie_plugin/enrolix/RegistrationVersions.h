// The version gate of the registration helper: the plug-in version installed for the
// whole machine against the version last registered for the current user.
#pragma once

// True when the machine-wide "IERegVersion" (HKLM\Software\Corvane Limited\Vantrel, 32-bit
// view) exists and differs from the per-user option "IERegVersion" (default empty);
// letter case counts. False when the key or the value is missing or the value is not a
// usable string. Other registry failures throw Win32Exception naming the key or value.
// Needs the option store.
bool IsUserRegistrationDue();
