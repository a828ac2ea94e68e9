// A structured-exception frame for GCC, which has no __try/__except: runs a body and lets
// a filter decide, during the search for a handler and before anything is unwound, what
// happens to each structured exception (hardware fault, RaiseException, and on x86_64
// every C++ throw) that leaves the body.
#pragma once

#include <windows.h>

#include <type_traits>

namespace Util {

// An __except filter: EXCEPTION_EXECUTE_HANDLER takes the exception, EXCEPTION_CONTINUE_SEARCH
// lets it pass on to outer frames, EXCEPTION_CONTINUE_EXECUTION resumes at the fault. The
// filter must not throw.
// On x86_64 a C++ throw passes as code 0x20474343 (and GCC's unwinder raises 0x21474343
// and 0x22474343): a filter must let those pass, since taking one would leave GCC's
// unwinder half-way.
using SehFilter = LONG (*)(EXCEPTION_POINTERS* pointers, void* filterContext);

// GCC's own throw and unwind codes on x86_64 (see above).
bool IsGccExceptionCode(DWORD code);

// The thrown object of a C++ throw that GCC raises as a structured exception (x86_64);
// null for any other exception.
const void* GccThrownObject(const EXCEPTION_RECORD& record);

// Runs body(bodyContext). Returns true when the filter took an exception; its code is then
// in *exceptionCode and the body's frames were left without running their destructors.
// Returns false when the body returned. C++ exceptions the filter lets pass leave as usual.
bool RunInSehFrame(void (*body)(void*), void* bodyContext, SehFilter filter, void* filterContext,
                   DWORD* exceptionCode);

// The same with callables (lambdas): body() and filter(EXCEPTION_POINTERS*) -> LONG.
template <typename Body, typename Filter>
bool RunInSehFrame(Body&& body, Filter&& filter, DWORD* exceptionCode)
{
    using BodyType = std::remove_reference_t<Body>;
    using FilterType = std::remove_reference_t<Filter>;
    return RunInSehFrame([](void* b) { (*static_cast<BodyType*>(b))(); },
                         const_cast<void*>(static_cast<const void*>(&body)),
                         [](EXCEPTION_POINTERS* p, void* f) -> LONG { return (*static_cast<FilterType*>(f))(p); },
                         const_cast<void*>(static_cast<const void*>(&filter)), exceptionCode);
}

// Runs body(bodyContext); when an exception that an outer frame takes unwinds the body,
// onUnwind(unwindContext) runs during that unwind, in place of the destructors that GCC's
// frames skip then. It does not run when the body returns or a C++ exception leaves it on
// i686; on x86_64 a C++ exception leaving the body runs it too, so it must be harmless to
// run before a destructor that does the same.
void RunWithUnwindHandler(void (*body)(void*), void* bodyContext, void (*onUnwind)(void*), void* unwindContext);

template <typename Body, typename OnUnwind>
void RunWithUnwindHandler(Body&& body, OnUnwind&& onUnwind)
{
    using BodyType = std::remove_reference_t<Body>;
    using OnUnwindType = std::remove_reference_t<OnUnwind>;
    RunWithUnwindHandler(
        [](void* b) { (*static_cast<BodyType*>(b))(); }, const_cast<void*>(static_cast<const void*>(&body)),
        [](void* u) { (*static_cast<OnUnwindType*>(u))(); }, const_cast<void*>(static_cast<const void*>(&onUnwind)));
}

}  // namespace Util
