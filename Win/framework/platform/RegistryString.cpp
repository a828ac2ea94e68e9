#include "RegistryString.h"

#include <vector>

namespace Util {

namespace {

constexpr DWORD kBufferUnits = 10000;

}  // namespace

LSTATUS QueryRegistryString(const CRegKey& key, const wchar_t* name, std::optional<std::wstring>& text)
{
    text.reset();
    std::vector<wchar_t> buffer(kBufferUnits, L'\0');
    DWORD type = REG_NONE;
    DWORD byteCount = kBufferUnits * sizeof(wchar_t);
    const LSTATUS status = key.QueryValue(name, &type, buffer.data(), &byteCount);
    if (status != ERROR_SUCCESS)
        return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return status;
    if (byteCount == 0) {
        text.emplace();
        return status;
    }
    if (byteCount % sizeof(wchar_t) != 0 || buffer[byteCount / sizeof(wchar_t) - 1] != L'\0')
        return status;
    text.emplace(buffer.data());
    return status;
}

}  // namespace Util
