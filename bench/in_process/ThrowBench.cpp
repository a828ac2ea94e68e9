#include "ThrowBench.h"

#include "base/ThrowStack.h"
#include "errors/RunProtected.h"
#include "harness/BenchHarness.h"

#include <cxxabi.h>

#include <functional>
#include <string>
#include <typeinfo>

// The runtime's own throw, which the framework's link option --wrap=__cxa_throw puts behind
// the wrapper that records the stack: a throw made here is a throw without the record.
extern "C" [[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));

namespace Bench {

namespace {

volatile int s_caught;

// The throw as the compiler makes it, through the wrapper.
__attribute__((noipa)) void ThrowRecorded()
{
    throw 42;
}

// The same throw, straight into the runtime.
__attribute__((noipa)) void ThrowUnrecorded()
{
    void* const object = abi::__cxa_allocate_exception(sizeof(int));
    *static_cast<int*>(object) = 42;
    __real___cxa_throw(object, const_cast<std::type_info*>(&typeid(int)), nullptr);
}

__attribute__((noipa)) void ThrowAndCatch(void (*thrower)())
{
    try {
        thrower();
    } catch (int) {
        s_caught = s_caught + 1;
    }
}

}  // namespace

void RunThrowBench()
{
    const std::string architecture = ArchitectureName();
    const Comparison outside =
        CompareInterleaved([] { ThrowAndCatch(ThrowRecorded); }, [] { ThrowAndCatch(ThrowUnrecorded); }, 31, 200);
    PrintComparison("throw", "throw-and-catch/" + architecture, outside, "us", 1e6);
    PrintFigure("throw", "frames-recorded/" + architecture, static_cast<double>(Util::LastThrowStack().count),
                "frames");

    const std::function<void()> recorded = [] { ThrowAndCatch(ThrowRecorded); };
    const std::function<void()> unrecorded = [] { ThrowAndCatch(ThrowUnrecorded); };
    std::size_t framesInside = 0;
    const Comparison inside = CompareInterleaved(
        [&] {
            Util::RunProtected(recorded, nullptr, L"Benchmark");
            framesInside = Util::LastThrowStack().count;
        },
        [&] { Util::RunProtected(unrecorded, nullptr, L"Benchmark"); }, 31, 200);
    PrintComparison("throw", "throw-and-catch-in-guarded-call/" + architecture, inside, "us", 1e6);
    PrintFigure("throw", "frames-recorded-in-guarded-call/" + architecture, static_cast<double>(framesInside),
                "frames");
}

}  // namespace Bench
