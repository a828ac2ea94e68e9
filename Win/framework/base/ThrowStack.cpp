#include "ThrowStack.h"

#include "LastErrorPreserver.h"

#include <unwind.h>

#include <typeinfo>

extern "C" {
// The runtime's own throw, and the wrapper that the linker puts in its place.
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
}

namespace {

thread_local Util::ThrowStack t_lastThrow;

struct Recording {
    Util::ThrowStack& stack;
    // The wrapper's return address, into the thrower: the first address recorded.
    _Unwind_Ptr thrower;
};

// Passes over the frames of the walk itself and of the wrapper, then keeps the return
// address of the thrower's frame and of each one above it.
_Unwind_Reason_Code RecordFrame(_Unwind_Context* context, void* data)
{
    Recording& recording = *static_cast<Recording*>(data);
    Util::ThrowStack& stack = recording.stack;
    const _Unwind_Ptr address = _Unwind_GetIP(context);
    if (stack.count == 0 && address != recording.thrower)
        return _URC_NO_REASON;
    if (address == 0)
        return _URC_END_OF_STACK;
    stack.returnAddresses[stack.count++] = reinterpret_cast<const void*>(address);
    return stack.count == Util::kThrowStackFrames ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

namespace Util {

const ThrowStack& LastThrowStack()
{
    return t_lastThrow;
}

}  // namespace Util

void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    {
        // The throw of a failed call's error comes before its code is read.
        Util::LastErrorPreserver keepLastError;
        Util::ThrowStack& stack = t_lastThrow;
        stack.count = 0;
        Recording recording = {stack, reinterpret_cast<_Unwind_Ptr>(__builtin_return_address(0))};
        _Unwind_Backtrace(RecordFrame, &recording);
    }
    __real___cxa_throw(object, type, destroy);
}
