#include "ScratchFolder.h"

#include "PerProcessName.h"

#include "base/TextConversion.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace TestSupport {

namespace {

// Removes `path` and everything below it. Works on the extended-length form, so that
// trees deeper than 260 characters go too.
void RemoveTree(const std::wstring& path)
{
    const std::wstring extended = L"\\\\?\\" + path;
    WIN32_FIND_DATAW entry = {};
    const HANDLE search = ::FindFirstFileW((extended + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + L"\\" + name);
            else
                ::DeleteFileW((extended + L"\\" + name).c_str());
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(extended.c_str());
}

void RemoveLeftOvers(const std::wstring& parent)
{
    WIN32_FIND_DATAW entry = {};
    const HANDLE search = ::FindFirstFileW((parent + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> leftOvers;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsLeftOver(entry.cFileName))
            leftOvers.push_back(parent + L"\\" + entry.cFileName);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    for (const auto& path : leftOvers)
        RemoveTree(path);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring parent = std::wstring(temp) + L"VantrelTests";
    ::CreateDirectoryW(parent.c_str(), nullptr);
    RemoveLeftOvers(parent);
    // Numbered, since a folder that a test could not remove (a file in it still open) must
    // not keep a later test of the same process from its own.
    static std::atomic<unsigned> s_created{0};
    m_path = parent + L"\\" + PerProcessName(name + L"-" + std::to_wstring(++s_created));
    RemoveTree(m_path);
    if (!::CreateDirectoryW(m_path.c_str(), nullptr))
        throw std::runtime_error("cannot create the scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(m_path);
}

void ScratchFolder::CopyIn(const std::wstring& source, const std::wstring& name) const
{
    if (!::CopyFileW(source.c_str(), File(name).c_str(), FALSE))
        throw std::runtime_error("cannot copy " + Util::WideToUtf8(source) + ": error " +
                                 std::to_string(::GetLastError()));
}

std::wstring ScratchFolder::WriteFile(const std::wstring& name, const std::string& content) const
{
    const std::wstring path = File(name);
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << content;
    if (!file)
        throw std::runtime_error("cannot write a scratch file");
    return path;
}

std::wstring ScratchFolder::CreateFolderBeyondMaxPath() const
{
    std::wstring path = m_path;
    for (wchar_t letter = L'a'; path.size() <= MAX_PATH; ++letter) {
        path += L"\\" + std::wstring(60, letter);
        if (!::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr))
            throw std::runtime_error("cannot create a deep scratch folder: error " +
                                     std::to_string(::GetLastError()));
    }
    return path;
}

}  // namespace TestSupport
