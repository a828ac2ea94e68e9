#include "FileVersion.h"

#include "Paths.h"
#include "base/Exceptions.h"

#include <stdexcept>

namespace Util {

std::vector<BYTE> GetFileVersionBlock(const std::wstring& fullFilename)
{
    if (fullFilename.empty())
        throw std::runtime_error("!fullFilename.empty()");
    const DWORD size = ::GetFileVersionInfoSizeW(fullFilename.c_str(), nullptr);
    if (size == 0)
        throw Win32Exception(L"GetFileVersionInfoSize failed", ::GetLastError());
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(fullFilename.c_str(), 0, size, block.data()))
        throw Win32Exception(L"GetFileVersionInfo failed for " + fullFilename, ::GetLastError());
    return block;
}

std::vector<BYTE> GetFileVersionBlock(HMODULE module)
{
    return GetFileVersionBlock(GetModulePathName(module));
}

VS_FIXEDFILEINFO GetFixedFileInfo(const std::vector<BYTE>& versionBlock)
{
    void* info = nullptr;
    UINT length = 0;
    // VerQueryValueW only reads the block; the cast serves its non-const signature.
    if (!::VerQueryValueW(const_cast<BYTE*>(versionBlock.data()), L"\\", &info, &length))
        throw Win32Exception(L"VerQueryValue failed", ::GetLastError());
    return *static_cast<const VS_FIXEDFILEINFO*>(info);
}

}  // namespace Util
