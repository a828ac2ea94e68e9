// The compiler's emulated thread-local storage, with the module's lifetime.
//
// GCC for Windows keeps every `thread_local` variable, and the C++ runtime's own
// per-thread state (the exception globals that every throw reaches), in emulated TLS: each
// access calls __emutls_get_address. libgcc's version takes a TLS slot for the module on
// first use and never gives it back. A DLL that a browser loads and frees for every frame
// would use up the process's 1,088 slots after about a thousand loads, and the runtime
// would then abort the host. These definitions take the place of libgcc's (the linker
// pulls an archive member only for a symbol still undefined, and the framework's link
// options name this one): each thread's variables hang off one fiber-local slot of this
// module, whose callback frees them when the thread ends, and the slot is freed when the
// module's static objects are destroyed, which runs the callback for every thread.
//
// The object layout is the compiler's: a word for the size and the alignment, the
// variable's index (0 until first use) and its initial value, or null for zeros.
#include "LastErrorPreserver.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

struct __emutls_object {
    std::size_t size;
    std::size_t align;
    union {
        std::uintptr_t offset;
        void* ptr;
    } loc;
    void* templ;
};

void* __emutls_get_address(__emutls_object* object);
void __emutls_register_common(__emutls_object* object, std::size_t size, std::size_t align, void* templ);

}  // extern "C"

namespace {

// One thread's variables: blocks[i] belongs to the variable whose index is i + 1.
struct ThreadBlocks {
    std::size_t count;
    void* blocks[1];
};

// Blocks come from the process heap, not the C runtime's: a thread may end, and free
// them, after this module's runtime has shut down.
void* HeapAllocZeroed(std::size_t size)
{
    return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void HeapRelease(void* memory)
{
    if (memory)
        ::HeapFree(::GetProcessHeap(), 0, memory);
}

// A block aligned to `align`, with the heap's own pointer kept just before it.
void* AllocateAligned(std::size_t size, std::size_t align)
{
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* const raw = HeapAllocZeroed(size + align + sizeof(void*));
    if (!raw)
        std::abort();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    void** const aligned = reinterpret_cast<void**>((start + align - 1) & ~(std::uintptr_t{align} - 1));
    aligned[-1] = raw;
    return aligned;
}

void FreeAligned(void* block)
{
    if (block)
        HeapRelease(static_cast<void**>(block)[-1]);
}

void WINAPI FreeThreadBlocks(void* data)
{
    auto* const blocks = static_cast<ThreadBlocks*>(data);
    if (!blocks)
        return;
    for (std::size_t i = 0; i < blocks->count; ++i)
        FreeAligned(blocks->blocks[i]);
    HeapRelease(blocks);
}

volatile LONG s_slot = static_cast<LONG>(FLS_OUT_OF_INDEXES);

// The module's fiber-local slot, allocated on first use. A thread that loses the race to
// publish its slot frees it again. Every access of every variable comes here: once the
// slot exists, this is a plain load.
DWORD ModuleSlot()
{
    const DWORD slot = static_cast<DWORD>(__atomic_load_n(&s_slot, __ATOMIC_ACQUIRE));
    if (slot != FLS_OUT_OF_INDEXES)
        return slot;
    const DWORD fresh = ::FlsAlloc(FreeThreadBlocks);
    // The variable's storage cannot be had; libgcc aborts here too.
    if (fresh == FLS_OUT_OF_INDEXES)
        std::abort();
    const LONG published =
        ::InterlockedCompareExchange(&s_slot, static_cast<LONG>(fresh), static_cast<LONG>(FLS_OUT_OF_INDEXES));
    if (published == static_cast<LONG>(FLS_OUT_OF_INDEXES))
        return fresh;
    ::FlsFree(fresh);
    return static_cast<DWORD>(published);
}

// Frees the slot, and with it every thread's variables, when the module's static objects
// go. It is made before all other static objects of the module (priority 101), so it is
// destroyed after them, and after every function-local static, whose destructors may
// still use thread-local state. A use after this would take a new slot for good.
struct ModuleSlotRelease {
    ~ModuleSlotRelease()
    {
        const DWORD slot = static_cast<DWORD>(::InterlockedExchange(&s_slot, static_cast<LONG>(FLS_OUT_OF_INDEXES)));
        if (slot != FLS_OUT_OF_INDEXES)
            ::FlsFree(slot);
    }
};

__attribute__((init_priority(101))) ModuleSlotRelease s_moduleSlotRelease;

SRWLOCK s_indexLock = SRWLOCK_INIT;
std::uintptr_t s_variableCount = 0;

// The variable's index, given out on its first use in any thread.
std::uintptr_t VariableIndex(__emutls_object* object)
{
    std::uintptr_t index = __atomic_load_n(&object->loc.offset, __ATOMIC_ACQUIRE);
    if (index != 0)
        return index;
    ::AcquireSRWLockExclusive(&s_indexLock);
    index = object->loc.offset;
    if (index == 0) {
        index = ++s_variableCount;
        __atomic_store_n(&object->loc.offset, index, __ATOMIC_RELEASE);
    }
    ::ReleaseSRWLockExclusive(&s_indexLock);
    return index;
}

// The calling thread's table, grown to hold `index`.
ThreadBlocks* BlocksHolding(DWORD slot, std::uintptr_t index)
{
    auto* blocks = static_cast<ThreadBlocks*>(::FlsGetValue(slot));
    if (blocks && blocks->count >= index)
        return blocks;
    // Room for the new index and those of the variables that will follow it.
    const std::size_t count = index + 16;
    auto* const grown =
        static_cast<ThreadBlocks*>(HeapAllocZeroed(offsetof(ThreadBlocks, blocks) + count * sizeof(void*)));
    if (!grown)
        std::abort();
    grown->count = count;
    if (blocks) {
        std::memcpy(grown->blocks, blocks->blocks, blocks->count * sizeof(void*));
        HeapRelease(blocks);
    }
    if (!::FlsSetValue(slot, grown))
        std::abort();
    return grown;
}

}  // namespace

void* __emutls_get_address(__emutls_object* object)
{
    // A throw reaches here between a failed call and the report of its error code.
    Util::LastErrorPreserver keepLastError;
    const std::uintptr_t index = VariableIndex(object);
    ThreadBlocks* const blocks = BlocksHolding(ModuleSlot(), index);
    void*& block = blocks->blocks[index - 1];
    if (!block) {
        block = AllocateAligned(object->size, object->align);
        if (object->templ)
            std::memcpy(block, object->templ, object->size);
    }
    return block;
}

// A common (uninitialised, not yet merged) variable: the largest size and alignment
// declared for it win, and an initial value replaces none.
void __emutls_register_common(__emutls_object* object, std::size_t size, std::size_t align, void* templ)
{
    if (object->size < size) {
        object->size = size;
        object->templ = nullptr;
    }
    if (object->align < align)
        object->align = align;
    if (templ && size == object->size)
        object->templ = templ;
}
