// The SHA-256 of a file, for tests that compare what a server stored with what was sent.
#pragma once

#include <string>

namespace TestSupport {

// The SHA-256 of a file's bytes as lower-case hex, computed with Windows' bcrypt; throws
// std::runtime_error when the file cannot be read.
std::string Sha256Hex(const std::wstring& file);

}  // namespace TestSupport
