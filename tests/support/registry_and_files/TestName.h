// A name for the files and folders of the running test, unique among the tests that CTest
// may run at the same time.
#pragma once

#include <string>

namespace TestSupport {

// "<prefix>-<suite>.<test>", with characters that cannot be in a file name replaced by '-'.
std::wstring CurrentTestFileName(const std::wstring& prefix);

}  // namespace TestSupport
