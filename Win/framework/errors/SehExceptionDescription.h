// The text that names a structured exception in an error report: its code, the code's
// name and the address it was raised at.
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// "Code: 0x<code> (<name>)\nAddress: 0x<address, upper-case, pointer width>", or empty
// when there is no exception record.
std::string DescribeSehException(const EXCEPTION_POINTERS* pointers);

}  // namespace Util
