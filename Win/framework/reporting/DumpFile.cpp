#include "DumpFile.h"

#include "base/Checks.h"
#include "base/Exceptions.h"

namespace VtUI {

Util::AutoCloseFileHandle OpenDumpFile(const std::wstring& path)
{
    return Util::AutoCloseFileHandle(
        Util::ThrowLastErrorIfInvalid(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                      [&] { return L"Failed to open file '" + path + L"'"; }));
}

std::uint64_t GetDumpFileSize(HANDLE file, const std::wstring& path)
{
    LARGE_INTEGER size = {};
    const auto message = [&] { return L"Failed to find size of file '" + path + L"'"; };
    Util::ThrowLastErrorIfFalse(::GetFileSizeEx(file, &size), message);
    Util::ThrowErrorIf(size.QuadPart == 0, ERROR_HANDLE_EOF, message);
    return static_cast<std::uint64_t>(size.QuadPart);
}

void ReadDumpChunk(HANDLE file, char* buffer, DWORD length)
{
    DWORD read = 0;
    Util::ThrowLastErrorIfFalse(::ReadFile(file, buffer, length, &read, nullptr), "Failed to read dump file");
    // The file ended early: it shrank after its size was read.
    Util::ThrowErrorIf(read != length, ERROR_HANDLE_EOF, "Failed to read dump file");
}

}  // namespace VtUI
