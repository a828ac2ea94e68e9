// The option store of the benchmark programs: a key of their own under
// HKEY_CURRENT_USER. The guarded call and the upload read options, so the store must be
// set up before either runs.
#pragma once

namespace Bench {

inline constexpr wchar_t kBenchmarkOptionsKey[] = L"Software\\Corvane Limited\\Vantrel\\Benchmark options";

// Points the framework's option store at kBenchmarkOptionsKey.
void UseBenchmarkOptions();

}  // namespace Bench
