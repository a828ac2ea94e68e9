// A host program for the add-on module: loads tablinx.dll the way any process would and
// prints what happened; copies of it under other file names, each given its own Windows
// version by Wine, call the registration entry points.
//   module_host load <dll>                  -> "loaded" or "refused <last error>"
//   module_host register|unregister <dll>   -> also "<export> 0x<hr>" after a successful load
#include "support/ChildScenario.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Loads the module and calls `exportName` (none: only loads it).
int LoadAndCall(const TestSupport::ScenarioArguments& arguments, const char* exportName)
{
    if (arguments.size() != 1)
        return 1;
    const HMODULE module = ::LoadLibraryW(arguments[0].c_str());
    if (!module) {
        std::printf("refused %lu\n", ::GetLastError());
        return 0;
    }
    std::printf("loaded\n");
    int exitCode = 0;
    if (exportName) {
        using EntryPoint = HRESULT(STDAPICALLTYPE*)();
        const auto entryPoint =
            reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(::GetProcAddress(module, exportName)));
        if (entryPoint)
            std::printf("%s 0x%08lx\n", exportName, static_cast<unsigned long>(entryPoint()));
        else
            exitCode = 3;
    }
    std::fflush(stdout);
    ::FreeLibrary(module);
    return exitCode;
}

}  // namespace

int main()
{
    using TestSupport::ScenarioArguments;
    return TestSupport::RunScenarioFromCommandLine({
        {"load", [](const ScenarioArguments& arguments) { return LoadAndCall(arguments, nullptr); }},
        {"register", [](const ScenarioArguments& arguments) { return LoadAndCall(arguments, "DllRegisterServer"); }},
        {"unregister",
         [](const ScenarioArguments& arguments) { return LoadAndCall(arguments, "DllUnregisterServer"); }},
    });
}
