#include "HardwareFaults.h"

#include "errors/SehExceptionDescription.h"
#include "errors/SehFrame.h"

namespace TestSupport {

namespace {

volatile int* volatile g_nullPointer = nullptr;
volatile int g_zero = 0;
volatile int g_quotient = 0;
volatile bool g_keepRecursing = true;  // keeps the compiler from treating the recursion as a mistake

}  // namespace

void WriteThroughNullPointer()
{
    *g_nullPointer = 1;  // the fault of WriteThroughNullPointer
}

void DivideIntegerByZero()
{
    g_quotient = 10 / g_zero;
}

namespace {

// Each level keeps a buffer and uses it after the call, so the recursion stays a recursion.
// The call is the expected path, so the code after it is the next line's: a dump of the
// overflow shows whether its callers are put on the line of the call.
__attribute__((noinline)) void Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (__builtin_expect(g_keepRecursing, true))
        Recurse(depth + 1);  // the recursion of OverflowStack
    frame[1] = frame[0];
}

}  // namespace

void OverflowStack()
{
    Recurse(0);
}

namespace {

// True when faults arrive with their own codes; probed once.
bool FaultsArriveWithTheirOwnCodes()
{
    static const bool faithful = [] {
        DWORD code = 0;
        auto fault = [] { WriteThroughNullPointer(); };
        auto take = [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; };
        Util::RunInSehFrame(fault, take, &code);
        return code == EXCEPTION_ACCESS_VIOLATION;
    }();
    return faithful;
}

}  // namespace

DWORD DeliveredFaultCode(DWORD windowsCode)
{
    if (FaultsArriveWithTheirOwnCodes())
        return windowsCode;
    // As measured under qemu's i386 emulation with Wine 8.
    switch (windowsCode) {
    case EXCEPTION_ACCESS_VIOLATION: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return EXCEPTION_FLT_INVALID_OPERATION;
    default: return windowsCode;
    }
}

std::string FaultDescriptionStart(DWORD windowsCode, const char* lineBreak)
{
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = DeliveredFaultCode(windowsCode);
    EXCEPTION_POINTERS pointers = {&record, nullptr};
    const std::string description = Util::DescribeSehException(&pointers);
    return description.substr(0, description.find('\n')) + lineBreak + "Address: 0x";
}

}  // namespace TestSupport
