// A journal file that helper programs and DLLs of the tests append lines to, so that
// the test can read back what happened in them and in which order.
#pragma once

#include <string>

namespace TestSupport {

// Appends `line` and a line feed to the file named by the environment variable
// `variable`; does nothing when the variable is not set. Writers in any thread or
// process take turns, so every line arrives whole.
void AppendJournalLine(const wchar_t* variable, const std::string& line);

// "0x" and lower-case hexadecimal without leading zeros, the form every pointer and code
// takes in journals and in the helper programs' output.
std::string HexText(unsigned long long value);

}  // namespace TestSupport
