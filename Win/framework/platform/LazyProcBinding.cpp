#include "LazyProcBinding.h"

#include "base/Exceptions.h"
#include "base/TextConversion.h"

namespace Util {

namespace {

std::atomic<DelayLoadFailureHookProc> s_failureHook{nullptr};

}  // namespace

void SetDelayLoadFailureHook(DelayLoadFailureHookProc hook)
{
    s_failureHook = hook;
}

FARPROC LazyProcBinding::Resolve()
{
    if (FARPROC proc = m_proc.load())
        return proc;

    HMODULE module = m_module.load();
    if (!module) {
        LoadedModule loaded = LoadModule();
        // Another thread may have loaded the module meanwhile: keep its handle and give
        // back our own load reference. A handle the hook got from elsewhere carries no
        // reference of ours. The binding's reference is kept for the life of the process.
        if (m_module.compare_exchange_strong(module, loaded.module)) {
            module = loaded.module;
            loaded.ownReference.Detach();
        }
    }

    FARPROC proc = LookUpProc(module);
    m_proc = proc;
    return proc;
}

LazyProcBinding::LoadedModule LazyProcBinding::LoadModule() const
{
    // The search leaves out the current folder, which for a browser is often the user's
    // downloads folder: a DLL of the same name planted there must never be run. The
    // program's folder, the system folders and added DLL folders are searched.
    if (HMODULE module = ::LoadLibraryExW(m_moduleName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return {module, Cmn::AutoFreeLibrary(module)};
    const BindingFailure failure{m_moduleName, m_procName, ::GetLastError()};
    if (const DelayLoadFailureHookProc hook = s_failureHook.load()) {
        if (HMODULE module = hook(dliFailLoadLib, failure))
            return {module, Cmn::AutoFreeLibrary()};
    }
    throw Win32Exception(L"Failed to load " + std::wstring(m_moduleName), failure.lastError);
}

FARPROC LazyProcBinding::LookUpProc(HMODULE module) const
{
    if (FARPROC proc = ::GetProcAddress(module, m_procName))
        return proc;
    const BindingFailure failure{m_moduleName, m_procName, ::GetLastError()};
    if (const DelayLoadFailureHookProc hook = s_failureHook.load())
        hook(dliFailGetProc, failure);
    throw Win32Exception(L"Failed to find " + AnsiToWide(m_procName) + L" in " + m_moduleName, failure.lastError);
}

}  // namespace Util
