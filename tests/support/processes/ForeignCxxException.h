// A C++ throw as the runtime of another compiler raises it, for code that must survive
// exceptions from modules not built with GCC (the product's engine).
#pragma once

namespace TestSupport {

// Raises 0xE06D7363, non-continuable, with the parameters that compiler's catch blocks read:
// its magic number 0x19930520, the thrown object, the object's throw information and, on
// x86_64, the image base that the throw information is relative to. Does not return.
void RaiseForeignCxxException();

}  // namespace TestSupport
