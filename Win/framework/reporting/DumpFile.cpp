#include "DumpFile.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "platform/ReparsePoints.h"

namespace VtUI {

Util::AutoCloseFileHandle OpenDumpFile(const std::wstring& path)
{
    // Never through a link: a kept report's dump lies in a store that a sandboxed writer
    // may reach, and the file goes out with the user's rights.
    Util::AutoCloseFileHandle file =
        Util::OpenFileItself(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    Util::ThrowLastErrorIf(!file.IsValid(), [&] { return L"Failed to open file '" + path + L"'"; });
    return file;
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
