// Reading the minidump that goes with an error report. Failures throw
// Util::Win32Exception naming the file.
#pragma once

#include "base/AutoCloseHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace VtUI {

// Opened for reading; others may go on reading and writing it.
Util::AutoCloseFileHandle OpenDumpFile(const std::wstring& path);

// The file's size, all 64 bits of it; an empty file, or a size that cannot be read,
// throws "Failed to find size of file '<path>'".
std::uint64_t GetDumpFileSize(HANDLE file, const std::wstring& path);

// Reads the next `length` bytes; fewer throws "Failed to read dump file".
void ReadDumpChunk(HANDLE file, char* buffer, DWORD length);

}  // namespace VtUI
