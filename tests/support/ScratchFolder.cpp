/*
 * Gives a test an empty folder under the temporary folder, writes files into it, and removes the
 * whole tree at the end.
 */
#include "ScratchFolder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace TestSupport {

namespace {

// Extended-length form, so that trees deeper than 260 characters can be removed too.
std::filesystem::path Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + name;
    std::error_code ignored;
    std::filesystem::remove_all(Extended(m_path), ignored);
    // create_directories returns false for a folder that already exists, so a leftover that could
    // not be removed above is reported here.
    if (!std::filesystem::create_directories(m_path))
        throw std::runtime_error("cannot create the scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Extended(m_path), ignored);
}

std::wstring ScratchFolder::WriteFile(const std::wstring& name, const std::string& content) const
{
    const std::wstring path = m_path + L"\\" + name;
    // Binary mode keeps line ends in the content exactly as passed.
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << content;
    if (!file)
        throw std::runtime_error("cannot write a scratch file");
    return path;
}

}  // namespace TestSupport
