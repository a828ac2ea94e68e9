// A DLL whose load calls back into the program that loads it while the loader lock is
// held: the program names the function, as a hexadecimal address, in the environment
// variable below before it loads the DLL.
#include <windows.h>

#include <cwchar>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    wchar_t address[32] = {};
    if (reason == DLL_PROCESS_ATTACH &&
        ::GetEnvironmentVariableW(L"ATTACH_CALLBACK", address, sizeof address / sizeof address[0])) {
        const auto callback =
            reinterpret_cast<void (*)()>(static_cast<ULONG_PTR>(std::wcstoull(address, nullptr, 16)));
        callback();
    }
    return TRUE;
}
