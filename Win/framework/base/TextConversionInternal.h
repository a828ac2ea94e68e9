// What the ANSI and the UTF-8 codecs of TextConversion.h share: the character that stands
// for what cannot be converted, and the pass that takes seven-bit text as it is. For the
// files of the conversions only.
#pragma once

#include <cstddef>
#include <type_traits>

namespace Util {

constexpr wchar_t kReplacement = L'?';

// Whether every unit is seven-bit. Seven-bit text is the same in UTF-8, UTF-16 and every
// ANSI code page, NUL included, and it is what most texts are. One plain pass without an
// early exit lets the compiler use vector instructions; stopping at the first other unit
// costs the texts that have one more than it saves, above all in the 32-bit build.
template <typename From>
bool IsSevenBit(const From* from, std::size_t count)
{
    using Unit = std::make_unsigned_t<From>;
    Unit allBits = 0;
    for (std::size_t i = 0; i < count; ++i)
        allBits = static_cast<Unit>(allBits | static_cast<Unit>(from[i]));
    return allBits < 0x80;
}

// Copies the text unit for unit when every unit is seven-bit; false (nothing copied)
// otherwise.
template <typename From, typename To>
bool CopyIfSevenBit(const From* from, std::size_t count, To* to)
{
    if (!IsSevenBit(from, count))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<To>(from[i]);
    return true;
}

}  // namespace Util
