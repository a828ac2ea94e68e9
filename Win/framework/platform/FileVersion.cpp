#include "FileVersion.h"

#include "Paths.h"

#include "base/Checks.h"
#include "base/Exceptions.h"
#include "base/VersionText.h"

#include <stdexcept>

namespace Util {

std::vector<BYTE> GetFileVersionBlock(const std::wstring& fullFilename)
{
    if (fullFilename.empty())
        throw std::runtime_error("!fullFilename.empty()");
    const DWORD size = ::GetFileVersionInfoSizeW(fullFilename.c_str(), nullptr);
    ThrowLastErrorIf(size == 0, L"GetFileVersionInfoSize failed");
    std::vector<BYTE> block(size);
    ThrowLastErrorIfFalse(::GetFileVersionInfoW(fullFilename.c_str(), 0, size, block.data()),
                          [&] { return L"GetFileVersionInfo failed for " + fullFilename; });
    return block;
}

std::vector<BYTE> GetFileVersionBlock(HMODULE module)
{
    return GetFileVersionBlock(GetModulePathName(module));
}

VS_FIXEDFILEINFO GetFixedFileInfo(const std::vector<BYTE>& versionBlock)
{
    // The block is the caller's bytes: the query walks as far as the block's own length
    // field says, so a block shorter than that would be read past its end.
    ThrowErrorIf(versionBlock.size() < sizeof(WORD) ||
                     versionBlock.size() < *reinterpret_cast<const WORD*>(versionBlock.data()),
                 ERROR_INVALID_DATA, L"VerQueryValue failed");

    void* info = nullptr;
    UINT length = 0;
    // VerQueryValueW only reads the block; the cast serves its non-const signature.
    ThrowLastErrorIfFalse(::VerQueryValueW(const_cast<BYTE*>(versionBlock.data()), L"\\", &info, &length),
                          L"VerQueryValue failed");
    // A root record shorter than the fixed record, or one without its signature, is no
    // file's version information.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(info);
    ThrowErrorIf(length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE, ERROR_INVALID_DATA,
                 L"VerQueryValue failed");
    return *fixed;
}

std::wstring GetFileVersionText(const VS_FIXEDFILEINFO& info)
{
    const VersionText text(HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS),
                           LOWORD(info.dwFileVersionLS));
    return std::wstring(text.Chars(), text.Chars() + text.Length());
}

std::wstring GetModuleVersionText(HMODULE module)
{
    if (!module)
        return std::wstring();
    return GetFileVersionText(GetFixedFileInfo(GetFileVersionBlock(module)));
}

}  // namespace Util
