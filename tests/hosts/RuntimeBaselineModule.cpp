// A DLL with nothing of the add-on in it, built like the add-on: at load it takes a lock
// held in a static object made on first use, as every module of this toolchain does in
// some form. What its loads leave behind in a host belongs to the toolchain's runtime, and
// is the baseline the add-on's loads are measured against.
#include <windows.h>

#include <mutex>

namespace {

std::mutex& LoadLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        const std::lock_guard<std::mutex> hold(LoadLock());
    return TRUE;
}
