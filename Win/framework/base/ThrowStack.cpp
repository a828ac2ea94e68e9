#include "ThrowStack.h"

#include "LastErrorPreserver.h"

#include <unwind.h>

#include <cstring>
#include <exception>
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

const ThrowStack* ThrowStackOf(const void* object)
{
    const ThrowStack& stack = t_lastThrow;
    return object && stack.object == object ? &stack : nullptr;
}

const void* HandledExceptionObject()
{
    const std::exception_ptr handled = std::current_exception();
    // libstdc++'s exception_ptr holds nothing but the thrown object's address; its layout
    // is part of the library's ABI.
    static_assert(sizeof handled == sizeof(void*), "exception_ptr is the thrown object's address");
    const void* object = nullptr;
    std::memcpy(&object, &handled, sizeof object);
    return object;
}

}  // namespace Util

void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    {
        // The throw of a failed call's error comes before its code is read.
        Util::LastErrorPreserver keepLastError;
        Util::ThrowStack& stack = t_lastThrow;
        stack.count = 0;
        stack.object = object;
        Recording recording = {stack, reinterpret_cast<_Unwind_Ptr>(__builtin_return_address(0))};
        _Unwind_Backtrace(RecordFrame, &recording);
    }
    __real___cxa_throw(object, type, destroy);
}
