#include "ThrowStackStream.h"

#include <cstddef>

namespace Util {

ULONG FillThrowStackStream(const ThrowStack& record, ThrowStackStream& stream)
{
    const std::size_t count = record.count < kThrowStackFrames ? record.count : kThrowStackFrames;
    stream.magic = kThrowStackStreamMagic;
    stream.version = kThrowStackStreamVersion;
    stream.pointerSize = sizeof(void*);
    stream.count = static_cast<std::uint32_t>(count);
    stream.reserved = 0;
    for (std::size_t i = 0; i < count; ++i)
        stream.returnAddresses[i] = reinterpret_cast<std::uintptr_t>(record.returnAddresses[i]);
    return static_cast<ULONG>(offsetof(ThrowStackStream, returnAddresses) + count * sizeof(std::uintptr_t));
}

}  // namespace Util
