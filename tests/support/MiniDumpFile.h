// Reads back what a test needs of a minidump file: that it is one, and the code of the
// exception stream it holds.
#pragma once

#include <windows.h>

#include <string>

namespace TestSupport {

struct MiniDumpSummary {
    bool isMiniDump = false;       // starts with the "MDMP" signature
    bool hasException = false;     // holds an exception stream
    DWORD exceptionCode = 0;
};

MiniDumpSummary ReadMiniDump(const std::wstring& path);

}  // namespace TestSupport
