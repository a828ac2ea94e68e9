// Where the last C++ exception of this thread was thrown.
//
// On i686 GCC unwinds a C++ exception with DWARF, and a report written from the handler
// that caught it finds the throw site gone from the stack. So every module that links the
// framework wraps the runtime's __cxa_throw (the link option --wrap=__cxa_throw of
// framework_base, which also reaches the throws inside the static C++ runtime): before
// anything is unwound, the wrapper records the thrower's return addresses into this
// thread's record, then throws. The record is a fixed array in the thread's emulated TLS
// block of the module, made with the thread's first throw as the runtime's own exception
// state is: recording allocates nothing, so a std::bad_alloc thrown once memory has run
// out is recorded too. A `throw;` keeps the record of the original throw;
// std::rethrow_exception does not pass the wrapper, and a throw in another module fills
// that module's record: the thrown object tells whether the record is that of the
// exception at hand.
#pragma once

#include <cstddef>

namespace Util {

constexpr std::size_t kThrowStackFrames = 64;

struct ThrowStack {
    // Frames recorded, at most kThrowStackFrames; 0 before the thread's first throw.
    std::size_t count;
    // Return addresses, the thrower's own first (its return address from the call of the
    // throw), then its callers'.
    const void* returnAddresses[kThrowStackFrames];
    // The thrown object of the exception.
    const void* object;
};

// The calling thread's record of its last throw.
const ThrowStack& LastThrowStack();

// The record, when the thread's last throw in this module threw `object`; else null.
const ThrowStack* ThrowStackOf(const void* object);

// The thrown object of the exception that the running catch handler handles; null outside
// of one, and for an exception of another compiler.
const void* HandledExceptionObject();

}  // namespace Util
