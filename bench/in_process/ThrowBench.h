#pragma once

namespace Bench {

// Row throw: a C++ throw and catch, which records the thrower's stack (base/ThrowStack.h),
// outside and inside a guarded call, against the same throw made past the record.
void RunThrowBench();

}  // namespace Bench
