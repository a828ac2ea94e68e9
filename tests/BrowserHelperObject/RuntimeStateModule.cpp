// A DLL that uses the C++ runtime's per-module state when it is loaded, as any module of
// the framework may: it throws and catches an exception, keeps a thread_local counter and
// makes a function-local static. Its loads show that the framework's replacements of that
// state leave nothing behind; the runtime's own kept a TLS slot, a semaphore and the
// emergency exception pool for every load.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

thread_local int t_attaches = 0;

bool ThrowAndCatch()
{
    try {
        throw std::runtime_error("caught inside the module");
    } catch (const std::runtime_error&) {
        return true;
    }
}

const std::string& ModuleName()
{
    static const std::string name = "runtime state module";
    return name;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ++t_attaches;
        return ThrowAndCatch() && t_attaches == 1 && !ModuleName().empty();
    }
    return TRUE;
}
