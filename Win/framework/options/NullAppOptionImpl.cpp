#include "NullAppOptionImpl.h"

#include "base/TextConversion.h"

namespace Cmn {

DWORD NullAppOptionImpl::GetDWORD(const std::string&, DWORD defaultValue) const
{
    return defaultValue;
}

void NullAppOptionImpl::SetDWORD(const std::string&, DWORD) const {}

bool NullAppOptionImpl::GetBool(const std::string&, bool defaultValue) const
{
    return defaultValue;
}

void NullAppOptionImpl::SetBool(const std::string&, bool) const {}

std::wstring NullAppOptionImpl::GetString(const std::string&, const std::string& defaultValue) const
{
    return Util::AnsiToWide(defaultValue);
}

std::wstring NullAppOptionImpl::GetString(const std::string&, const std::wstring& defaultValue) const
{
    return defaultValue;
}

void NullAppOptionImpl::SetString(const std::string&, const std::string&) const {}

void NullAppOptionImpl::SetString(const std::string&, const std::wstring&) const {}

void NullAppOptionImpl::SetBinary(const std::string&, const BYTE*, std::size_t) const {}

std::vector<BYTE> NullAppOptionImpl::GetBinary(const std::string&, const BYTE* defaultData,
                                               std::size_t defaultByteCount) const
{
    return CopyDefaultBytes(defaultData, defaultByteCount);
}

void NullAppOptionImpl::DeleteValue(const std::string&) const {}

}  // namespace Cmn
