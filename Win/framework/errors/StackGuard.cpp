#include "StackGuard.h"

#include <windows.h>

namespace Util {

namespace {

// Room for the exception dispatch, the dump filter's hand-over to its helper thread
// (creating that thread included) and the unwind back to the guarded call.
constexpr ULONG kOverflowRoom = 32 * 1024;

SIZE_T PageSize()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

ULONG CurrentGuarantee()
{
    ULONG guarantee = 0;  // 0 asks without changing it
    ::SetThreadStackGuarantee(&guarantee);
    return guarantee;
}

}  // namespace

void ReserveStackForOverflowReports()
{
    ULONG room = kOverflowRoom;
    // Fails only when the stack is smaller than the room: the thread goes on as it is.
    ::SetThreadStackGuarantee(&room);
}

bool RearmStackGuard()
{
    MEMORY_BASIC_INFORMATION region = {};
    if (!::VirtualQuery(&region, &region, sizeof region))
        return false;
    const SIZE_T page = PageSize();
    char* const currentPage = reinterpret_cast<char*>(reinterpret_cast<ULONG_PTR>(&region) & ~(page - 1));
    const SIZE_T guardSize = page + ((CurrentGuarantee() + page - 1) & ~(page - 1));

    // The stack's reservation starts with pages the thread may never use (reserved, or
    // committed without access); the guard region belongs right above them.
    char* lowest = static_cast<char*>(region.AllocationBase);
    for (;;) {
        if (!::VirtualQuery(lowest, &region, sizeof region) || lowest >= currentPage)
            return false;
        if (region.State == MEM_COMMIT && region.Protect != PAGE_NOACCESS)
            break;
        lowest += region.RegionSize;
    }
    if ((region.Protect & PAGE_GUARD) && region.RegionSize >= guardSize)
        return true;
    // The frame running now, and the page under it that the next call will touch, stay
    // outside the guard region.
    if (lowest + guardSize + page > currentPage)
        return false;
    DWORD previous;
    return ::VirtualProtect(lowest, guardSize, PAGE_READWRITE | PAGE_GUARD, &previous) != FALSE;
}

}  // namespace Util
