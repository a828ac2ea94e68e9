// The clock of files kept for later: the current time as a FILETIME, and times and spans
// as numbers of FILETIME units (100 ns) to compare and subtract.
#pragma once

#include <windows.h>

namespace Util {

// The current time as a FILETIME (UTC).
FILETIME CurrentFileTime();

// The time as one number of units since 1601.
ULONGLONG FileTimeUnits(const FILETIME& time);

// `days` in FILETIME units; a span beyond what 64 bits hold gives the largest number.
ULONGLONG DaysInFileTimeUnits(DWORD days);

}  // namespace Util
