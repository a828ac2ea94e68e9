#include "ModuleLoaderPath.h"

#include "Checks.h"
#include "Exceptions.h"

#include <vector>

namespace Util {

std::wstring GetModuleLoaderPath(HMODULE module)
{
    // A result that fills the whole buffer may have been cut. The loader's names are at
    // most 32767 units long, so the doubling ends.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        ThrowLastErrorIf(length == 0, L"GetModuleFileName failed");
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace Util
