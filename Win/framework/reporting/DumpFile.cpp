#include "DumpFile.h"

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
    if (!::GetFileSizeEx(file, &size) || size.QuadPart == 0)
        throw Util::Win32Exception(L"Failed to find size of file '" + path + L"'", ::GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

void ReadDumpChunk(HANDLE file, char* buffer, DWORD length)
{
    DWORD read = 0;
    if (!::ReadFile(file, buffer, length, &read, nullptr) || read != length)
        throw Util::Win32Exception("Failed to read dump file", ::GetLastError());
}

}  // namespace VtUI
