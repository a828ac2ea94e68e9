/*
 * Appends lines to a journal file whose path comes from an environment variable, and formats
 * numbers as hexadecimal text.
 */
#include "Journal.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace TestSupport {

void AppendJournalLine(const wchar_t* variable, const std::string& line)
{
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetEnvironmentVariableW(variable, path, static_cast<DWORD>(std::size(path)));
    // The length is 0 for an unset variable and the required size for a path that does not fit; in
    // both cases nothing is written.
    if (length == 0 || length >= std::size(path))
        return;
    HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string HexText(unsigned long long value)
{
    // "0x", at most 16 digits and the terminator take 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

}  // namespace TestSupport
