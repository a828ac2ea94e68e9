// Reads back what a test needs of a minidump file: that it is one, the dump type its
// header records, and the code of the exception stream it holds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct MiniDumpSummary {
    bool isMiniDump = false;    // starts with the "MDMP" signature
    std::uint64_t flags = 0;    // the header's dump type (MINIDUMP_TYPE bits)
    bool hasException = false;  // holds an exception stream
    DWORD exceptionCode = 0;
};

MiniDumpSummary ReadMiniDump(const std::wstring& path);

// The names of the ".dmp" files in `folder`; none when the folder does not exist.
std::vector<std::wstring> MiniDumpFilesIn(const std::wstring& folder);

}  // namespace TestSupport
