#include "DumpFile.h"

#include "base/Checks.h"
#include "base/Exceptions.h"

namespace VtUI {

Util::AutoCloseFileHandle OpenDumpFile(const std::wstring& path)
{
    Util::AutoCloseFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        throw Util::Win32Exception(L"Failed to open file '" + path + L"'", ::GetLastError());
    return file;
}

std::uint64_t GetDumpFileSize(HANDLE file, const std::wstring& path)
{
    LARGE_INTEGER size = {};
    const auto message = [&] { return L"Failed to find size of file '" + path + L"'"; };
    Util::ThrowLastErrorIfFalse(::GetFileSizeEx(file, &size), message);
    if (size.QuadPart == 0)
        throw Util::Win32Exception(message(), ERROR_HANDLE_EOF);
    return static_cast<std::uint64_t>(size.QuadPart);
}

void ReadDumpChunk(HANDLE file, char* buffer, DWORD length)
{
    DWORD read = 0;
    Util::ThrowLastErrorIfFalse(::ReadFile(file, buffer, length, &read, nullptr), "Failed to read dump file");
    // The file ended early: it shrank after its size was read.
    if (read != length)
        throw Util::Win32Exception("Failed to read dump file", ERROR_HANDLE_EOF);
}

}  // namespace VtUI
