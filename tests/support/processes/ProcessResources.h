// What a process holds of the resources that a module loaded and freed, or a browser
// frame opened and closed, may leave behind: free TLS and FLS slots, threads, handles and
// private committed memory. A soak measures them before and after many rounds.
//
// Wine 8 answers 0 to GetProcessHandleCount and to the PrivateUsage of
// K32GetProcessMemoryInfo, so handles are counted by asking every handle value up to the
// last one in use, and committed memory is summed over the address space's regions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct ProcessResources {
    long freeTlsSlots;
    long freeFlsSlots;
    long threads;
    long handles;
    std::uint64_t privateCommittedBytes;
};

ProcessResources MeasureProcessResources();

// "tls=<n> fls=<n> threads=<n> handles=<n> committed=<bytes>", and back; nothing when the
// text does not hold all five.
std::string FormatProcessResources(const ProcessResources& resources);
std::optional<ProcessResources> ParseProcessResources(const std::string& text);
// The resources of the first of `lines` that starts with `prefix`; nothing when none does,
// or when the rest of that line is not resources.
std::optional<ProcessResources> FindProcessResources(const std::vector<std::string>& lines,
                                                     const std::string& prefix);

// How much more private memory is committed `after` than `before`, negative when less.
std::int64_t CommittedGrowth(const ProcessResources& before, const ProcessResources& after);

}  // namespace TestSupport
