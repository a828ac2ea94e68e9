// A host program for the add-on module: loads tablinx.dll the way any process would and
// prints what happened; copies of it under other file names, each given its own Windows
// version by Wine, call the registration entry points.
//   ModuleHost <dll>                     -> "loaded" or "refused <last error>"
//   ModuleHost <dll> register|unregister -> also "<export> 0x<hr>" after a successful load
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const HMODULE module = ::LoadLibraryW(argv[1]);
    if (!module) {
        std::printf("refused %lu\n", ::GetLastError());
        return 0;
    }
    std::printf("loaded\n");
    if (argc > 2) {
        const char* exportName = std::wstring(argv[2]) == L"register" ? "DllRegisterServer" : "DllUnregisterServer";
        using EntryPoint = HRESULT(STDAPICALLTYPE*)();
        const auto entryPoint = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(::GetProcAddress(module, exportName)));
        if (!entryPoint)
            return 3;
        std::printf("%s 0x%08lx\n", exportName, static_cast<unsigned long>(entryPoint()));
    }
    std::fflush(stdout);
    ::FreeLibrary(module);
    return 0;
}
