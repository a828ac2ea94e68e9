/*
 * Keeps a flat folder of files for a test: the constructor creates or reuses it and empties it,
 * and the destructor empties and removes it.
 */
#include "TempFolder.h"

#include "platform/TextConversion.h"

#include <windows.h>

#include <stdexcept>

namespace TestSupport {

TempFolder::TempFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns the required size when the buffer is too small, hence the upper check.
    if (length == 0 || length >= MAX_PATH)
        throw std::runtime_error("GetTempPathW failed");
    m_path = std::wstring(temp) + name;
    if (!::CreateDirectoryW(m_path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create " + Util::WideToUtf8(m_path));
    RemoveFiles();
}

TempFolder::~TempFolder()
{
    // RemoveDirectoryW deletes only an empty folder, so the files must go first.
    RemoveFiles();
    ::RemoveDirectoryW(m_path.c_str());
}

std::wstring TempFolder::File(const std::wstring& fileName) const
{
    return m_path + L"\\" + fileName;
}

void TempFolder::CopyIn(const std::wstring& source, const std::wstring& fileName) const
{
    // FALSE allows a file of the same name to be overwritten.
    if (!::CopyFileW(source.c_str(), File(fileName).c_str(), FALSE))
        throw std::runtime_error("cannot copy " + Util::WideToUtf8(source) + ": error " +
                                 std::to_string(::GetLastError()));
}

void TempFolder::RemoveFiles() const
{
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(File(L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Skips "." and ".." as well as real subfolders; a subfolder would thus also keep the
        // folder itself from being removed.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ::DeleteFileW(File(found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace TestSupport
