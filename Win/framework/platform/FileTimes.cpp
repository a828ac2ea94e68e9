#include "FileTimes.h"

namespace Util {

namespace {

constexpr ULONGLONG kFileTimeUnitsPerDay = 10000000ull * 60 * 60 * 24;

}  // namespace

FILETIME CurrentFileTime()
{
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    return now;
}

ULONGLONG FileTimeUnits(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ULONGLONG DaysInFileTimeUnits(DWORD days)
{
    const ULONGLONG most = ~0ull;
    return days > most / kFileTimeUnitsPerDay ? most : days * kFileTimeUnitsPerDay;
}

}  // namespace Util
