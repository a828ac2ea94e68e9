#include "IAppOptionImpl.h"

namespace Cmn {

std::vector<BYTE> CopyDefaultBytes(const BYTE* data, std::size_t byteCount)
{
    if (data == nullptr || byteCount == 0)
        return {};
    return std::vector<BYTE>(data, data + byteCount);
}

}  // namespace Cmn
