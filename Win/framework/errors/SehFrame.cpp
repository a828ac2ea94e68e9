#include "SehFrame.h"

#include <intrin.h>
#include <unwind.h>

namespace Util {

namespace {

// What the frame's handler needs; lives in the frame function's stack frame. A frame
// without a filter lets every exception pass.
struct FrameState {
    SehFilter filter;
    void* filterContext;
    DWORD code;
    bool taken;
    void (*onUnwind)(void*);
    void* unwindContext;
};

const DWORD kUnwindFlags = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

// An unwind pass over the frame; the frame that took the exception is the target and
// goes on normally.
void NoteUnwind(const FrameState& state, const EXCEPTION_RECORD* record)
{
    if (state.onUnwind && !(record->ExceptionFlags & EXCEPTION_TARGET_UNWIND))
        state.onUnwind(state.unwindContext);
}

// Asks the filter; true when it takes the exception.
bool FilterTakes(FrameState& state, EXCEPTION_RECORD* record, CONTEXT* context, LONG& verdict)
{
    verdict = EXCEPTION_CONTINUE_SEARCH;
    if (!state.filter)
        return false;
    EXCEPTION_POINTERS pointers = {record, context};
    verdict = state.filter(&pointers, state.filterContext);
    if (verdict != EXCEPTION_EXECUTE_HANDLER)
        return false;
    state.taken = true;
    state.code = record->ExceptionCode;
    return true;
}

}  // namespace

bool IsGccExceptionCode(DWORD code)
{
    return code == 0x20474343 || code == 0x21474343 || code == 0x22474343;
}

const void* GccThrownObject(const EXCEPTION_RECORD& record)
{
    if (record.ExceptionCode != 0x20474343 || record.NumberParameters < 1)
        return nullptr;
    // The throw's one parameter is the exception's unwind header, the last member of the
    // runtime's header that the thrown object follows (the Itanium C++ ABI's layout).
    const auto* unwindHeader = reinterpret_cast<const _Unwind_Exception*>(record.ExceptionInformation[0]);
    return unwindHeader + 1;
}

}  // namespace Util

#if defined(__x86_64__)

// x86_64 dispatches through unwind tables: a small assembly function declares
// SehFrameHandler as its language handler, for the search and for unwinds, keeps the FrameState pointer in its home
// slot (EstablisherFrame + 16) and calls the body. Taking an exception unwinds to the label SehFrameLanding, which
// returns from the function as if the body had returned.
extern "C" void SehFrameCall(Util::FrameState* state, void (*body)(void*), void* bodyContext);
extern "C" char SehFrameLanding[];

asm(R"(
    .text
    .globl  SehFrameCall
    .def    SehFrameCall; .scl 2; .type 32; .endef
    .seh_proc SehFrameCall
SehFrameCall:
    pushq   %rbp
    .seh_pushreg %rbp
    movq    %rsp, %rbp
    .seh_setframe %rbp, 0
    subq    $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler SehFrameHandler, @except, @unwind
    movq    %rcx, 16(%rbp)
    movq    %r8, %rcx
    callq   *%rdx
    nop
    .globl  SehFrameLanding
SehFrameLanding:
    movq    %rbp, %rsp
    popq    %rbp
    retq
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION SehFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT* context,
                                                 DISPATCHER_CONTEXT* dispatch)
{
    auto* state = *reinterpret_cast<Util::FrameState**>(static_cast<char*>(establisherFrame) + 16);
    if (record->ExceptionFlags & Util::kUnwindFlags) {
        Util::NoteUnwind(*state, record);
        return ExceptionContinueSearch;
    }
    LONG verdict;
    if (!Util::FilterTakes(*state, record, context, verdict))
        return verdict == EXCEPTION_CONTINUE_EXECUTION ? ExceptionContinueExecution : ExceptionContinueSearch;
    ::RtlUnwindEx(establisherFrame, SehFrameLanding, record, nullptr, context, dispatch->HistoryTable);
    return ExceptionContinueSearch;  // not reached: the unwind resumes at SehFrameLanding
}

namespace Util {

namespace {

void RunFrame(FrameState& state, void (*body)(void*), void* bodyContext)
{
    SehFrameCall(&state, body, bodyContext);
}

}  // namespace

}  // namespace Util

#elif defined(__i386__)

// i686 dispatches along the chain of registrations that starts at FS:[0]. A registration
// on this function's stack names FrameHandler; taking an exception unwinds the chain down
// to it and jumps back to the __builtin_setjmp point.
namespace Util {

namespace {

struct Registration {
    Registration* next;
    EXCEPTION_DISPOSITION (*handler)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
    FrameState* state;
    void* jumpBuffer[5];
};

EXCEPTION_DISPOSITION FrameHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT* context,
                                   void* /*dispatcherContext*/)
{
    auto* registration = static_cast<Registration*>(establisherFrame);
    if (record->ExceptionFlags & kUnwindFlags) {
        NoteUnwind(*registration->state, record);
        return ExceptionContinueSearch;
    }
    LONG verdict;
    if (!FilterTakes(*registration->state, record, context, verdict))
        return verdict == EXCEPTION_CONTINUE_EXECUTION ? ExceptionContinueExecution : ExceptionContinueSearch;
    ::RtlUnwind(establisherFrame, nullptr, record, nullptr);
    __builtin_longjmp(registration->jumpBuffer, 1);
}

// Takes the registration off the chain however the frame is left: normally, by the jump
// back, or by a C++ exception (GCC's unwinder never looks at the chain).
class ChainedRegistration {
public:
    explicit ChainedRegistration(Registration& registration) : m_registration(registration)
    {
        registration.next = reinterpret_cast<Registration*>(__readfsdword(0));
        registration.handler = FrameHandler;
    }
    ~ChainedRegistration() { __writefsdword(0, reinterpret_cast<DWORD>(m_registration.next)); }
    void Push() { __writefsdword(0, reinterpret_cast<DWORD>(&m_registration)); }

private:
    Registration& m_registration;
};

void RunFrame(FrameState& state, void (*body)(void*), void* bodyContext)
{
    Registration registration;
    registration.state = &state;
    ChainedRegistration chained(registration);
    if (__builtin_setjmp(registration.jumpBuffer) == 0) {
        chained.Push();
        body(bodyContext);
    }
}

}  // namespace

}  // namespace Util

#else
#error "structured-exception frames are built for x86_64 and i686 only"
#endif

namespace Util {

bool RunInSehFrame(void (*body)(void*), void* bodyContext, SehFilter filter, void* filterContext,
                   DWORD* exceptionCode)
{
    FrameState state = {filter, filterContext, 0, false, nullptr, nullptr};
    RunFrame(state, body, bodyContext);
    if (state.taken && exceptionCode)
        *exceptionCode = state.code;
    return state.taken;
}

void RunWithUnwindHandler(void (*body)(void*), void* bodyContext, void (*onUnwind)(void*), void* unwindContext)
{
    FrameState state = {nullptr, nullptr, 0, false, onUnwind, unwindContext};
    RunFrame(state, body, bodyContext);
}

}  // namespace Util
