// Names of scratch resources (registry keys, folders) that differ per test process: CTest
// runs tests of one program in parallel processes, which must not share a scratch key.
#pragma once

#include <string>

namespace TestSupport {

// `base` followed by "-" and the id of this process.
std::wstring PerProcessName(const std::wstring& base);

// Whether `name` was made by PerProcessName in a process that has ended, i.e. was left
// behind by a test run that crashed.
bool IsLeftOver(const std::wstring& name);

}  // namespace TestSupport
