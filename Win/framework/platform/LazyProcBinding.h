// Binding of one DLL entry point on first use, for engines and other DLLs that need not
// be on the search path. The order of attempts is that of the platform's delay-load
// support: load by name, then the failure hook with dliFailLoadLib; resolve by name, then
// the hook with dliFailGetProc. Unlike the platform helper, an exception thrown by the
// hook reaches the caller on every architecture, and the load by name never searches the
// current folder (LOAD_LIBRARY_SEARCH_DEFAULT_DIRS).
#pragma once

#include "base/AutoFreeLibrary.h"

#include <windows.h>
#include <delayimp.h>

#include <atomic>

namespace Util {

// What failed, handed to the failure hook.
struct BindingFailure {
    const wchar_t* moduleName;
    const char* procName;
    DWORD lastError;  // of the failed LoadLibraryExW or GetProcAddress
};

// Called with dliFailLoadLib when the module cannot be loaded by name: returns the module
// to use instead (one the hook loaded some other way) or throws. Called with
// dliFailGetProc when the entry point is missing: may only throw.
using DelayLoadFailureHookProc = HMODULE (*)(unsigned notification, const BindingFailure& details);

// The process-wide failure hook of every binding; unset (null) until a program installs it.
void SetDelayLoadFailureHook(DelayLoadFailureHookProc hook);

class LazyProcBinding {
public:
    // Both texts must outlive the binding (literals in practice). Constant-initialised,
    // so a binding at namespace scope is ready before any static constructor runs.
    constexpr LazyProcBinding(const wchar_t* moduleName, const char* procName)
        : m_moduleName(moduleName), m_procName(procName)
    {
    }

    LazyProcBinding(const LazyProcBinding&) = delete;
    LazyProcBinding& operator=(const LazyProcBinding&) = delete;

    // The entry point, bound by the first successful call; later calls return it at once.
    // A failed call leaves the binding as far as it got (a loaded module is kept) and the
    // next call tries again from there. Throws what the hook throws; when the hook is
    // unset, returns nothing, or returns for dliFailGetProc, throws Win32Exception
    // "Failed to load <module>" or "Failed to find <proc> in <module>" with the
    // loader's error. Safe when several threads bind at once: one module handle is kept
    // and a second load of the same module is released.
    FARPROC Resolve();

    // Resolve() as the entry point's own type.
    template <typename Proc>
    Proc ResolveAs()
    {
        // By way of the generic function type, which GCC accepts without a warning.
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(Resolve()));
    }

private:
    struct LoadedModule {
        HMODULE module;
        Cmn::AutoFreeLibrary ownReference;  // empty when the hook handed the module over
    };

    LoadedModule LoadModule() const;
    FARPROC LookUpProc(HMODULE module) const;

    const wchar_t* m_moduleName;
    const char* m_procName;
    std::atomic<HMODULE> m_module{nullptr};
    std::atomic<FARPROC> m_proc{nullptr};
};

}  // namespace Util
