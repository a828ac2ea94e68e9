#include "ProcessResources.h"

#include "base/AutoCloseHandle.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace TestSupport {

namespace {

// Takes slots until none is left, counts them and gives them back.
template <typename Alloc, typename Free>
long CountFreeSlots(Alloc alloc, Free release, DWORD outOfIndexes)
{
    std::vector<DWORD> taken;
    for (DWORD slot = alloc(); slot != outOfIndexes; slot = alloc())
        taken.push_back(slot);
    for (const DWORD slot : taken)
        release(slot);
    return static_cast<long>(taken.size());
}

long CountThreads()
{
    const Util::AutoCloseFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.IsValid())
        return -1;
    const DWORD process = ::GetCurrentProcessId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    long count = 0;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == process)
            ++count;
    }
    return count;
}

// Handle values are multiples of 4, handed out lowest free first: counting stops after a
// long run of values that name nothing.
long CountHandles()
{
    constexpr std::uintptr_t kEmptyRunToStop = 4096;
    long count = 0;
    std::uintptr_t emptyRun = 0;
    for (std::uintptr_t value = 4; emptyRun < kEmptyRunToStop; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            emptyRun = 0;
        } else {
            ++emptyRun;
        }
    }
    return count;
}

std::uint64_t PrivateCommittedBytes()
{
    std::uint64_t total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
    }
    return total;
}

DWORD AllocFls()
{
    return ::FlsAlloc(nullptr);
}

}  // namespace

ProcessResources MeasureProcessResources()
{
    ProcessResources resources = {};
    resources.freeTlsSlots = CountFreeSlots(::TlsAlloc, ::TlsFree, TLS_OUT_OF_INDEXES);
    resources.freeFlsSlots = CountFreeSlots(AllocFls, ::FlsFree, FLS_OUT_OF_INDEXES);
    resources.threads = CountThreads();
    resources.handles = CountHandles();
    resources.privateCommittedBytes = PrivateCommittedBytes();
    return resources;
}

std::string FormatProcessResources(const ProcessResources& resources)
{
    char text[160];
    std::snprintf(text, sizeof text, "tls=%ld fls=%ld threads=%ld handles=%ld committed=%" PRIu64,
                  resources.freeTlsSlots, resources.freeFlsSlots, resources.threads, resources.handles,
                  resources.privateCommittedBytes);
    return text;
}

std::optional<ProcessResources> ParseProcessResources(const std::string& text)
{
    ProcessResources resources = {};
    if (std::sscanf(text.c_str(), "tls=%ld fls=%ld threads=%ld handles=%ld committed=%" SCNu64,
                    &resources.freeTlsSlots, &resources.freeFlsSlots, &resources.threads, &resources.handles,
                    &resources.privateCommittedBytes) != 5)
        return std::nullopt;
    return resources;
}

std::optional<ProcessResources> FindProcessResources(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            return ParseProcessResources(line.substr(prefix.size()));
    }
    return std::nullopt;
}

std::int64_t CommittedGrowth(const ProcessResources& before, const ProcessResources& after)
{
    return static_cast<std::int64_t>(after.privateCommittedBytes) -
           static_cast<std::int64_t>(before.privateCommittedBytes);
}

}  // namespace TestSupport
