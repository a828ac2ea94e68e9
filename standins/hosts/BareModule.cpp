// A DLL with nothing in it but the toolchain's start-up code, built like the add-on: what
// loading and freeing it many times leaves in a host is the baseline of the add-on's loads.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
