// The minidump user stream that carries where a C++ exception was thrown (the thread's
// record of base/ThrowStack.h), so that a report written after unwinding still names the
// throw site. tools/crashreports/throw_stack.py reads it.
//
// Stream type kThrowStackStreamType (0x56540001, above the format's reserved types up to
// 0xFFFF). Little-endian, packed:
//   offset  size  field
//   0       4     magic 0x4B545354 (the bytes "TSTK")
//   4       2     version, 1
//   6       2     pointer size in bytes: 4 (x86) or 8 (x64)
//   8       4     count of addresses, at most 64
//   12      4     reserved, 0
//   16      count x pointer size: return addresses, the thrower's own first (its return
//                 address from the call of the throw), then each caller's
// The stream is exactly 16 + count x pointer size bytes long.
#pragma once

#include "base/ThrowStack.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Util {

constexpr ULONG32 kThrowStackStreamType = 0x56540001;
constexpr std::uint32_t kThrowStackStreamMagic = 0x4B545354;
constexpr std::uint16_t kThrowStackStreamVersion = 1;

struct ThrowStackStream {
    std::uint32_t magic;
    std::uint16_t version;
    std::uint16_t pointerSize;
    std::uint32_t count;
    std::uint32_t reserved;
    std::uintptr_t returnAddresses[kThrowStackFrames];
};
static_assert(offsetof(ThrowStackStream, returnAddresses) == 16, "the stream's layout");

// Fills `stream` from the record; returns the stream's size in bytes.
ULONG FillThrowStackStream(const ThrowStack& record, ThrowStackStream& stream);

}  // namespace Util
