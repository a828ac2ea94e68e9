// The class of the benchmarks' bare browser helper.
#pragma once

#include <windows.h>

namespace Bench {

// {6E0C9B5A-3D47-4B8E-9F21-7A5C0D2E4B13}
inline constexpr CLSID CLSID_BareBrowserHelper = {
    0x6E0C9B5A, 0x3D47, 0x4B8E, {0x9F, 0x21, 0x7A, 0x5C, 0x0D, 0x2E, 0x4B, 0x13}};

}  // namespace Bench
