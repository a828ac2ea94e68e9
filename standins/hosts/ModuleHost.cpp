// A host program for the add-on module: loads tablinx.dll the way any process would and
// prints what happened; copies of it under other file names, each given its own Windows
// version by Wine, call the registration entry points.
//   module_host load <dll>                  -> "loaded" or "refused <last error>"
//   module_host register|unregister <dll>   -> also "<export> 0x<hr>" after a successful load
//   module_host filter <dll>                -> with a filter of its own installed first:
//       "after load: <owner>", "after unload: <owner>" (owner of the process's unhandled-
//       exception filter: host, the module's file name, or unmapped), then faults;
//       "host filter ran" when its own filter sees the fault
//   module_host soak <dll> <loads>          -> loads (and frees) the module that often, after
//       loading the DLLs it imports, as a browser has them loaded already, and once:
//       "before <resources>", "after <resources>" (TestSupport::FormatProcessResources),
//       "loaded <n> refused <n>"
//   module_host register-moved <dll> <new path>
//                                           -> "loaded", then "moved" (or "move failed
//                                              <error>") once the loaded file was renamed,
//                                              then "DllRegisterServer 0x<hr>"
//   module_host reload <dll>                -> twice: "loaded", "object 0x<hr>" (an add-on
//                                              object made through the class factory),
//                                              "unloaded" or "still loaded"
//   module_host hold <dll>                  -> "loaded", then keeps the module loaded, as a
//                                              browser's process does, until its standard
//                                              input ends
#include "BrowserHelperObject.h"

#include "support/processes/ChildScenario.h"
#include "support/processes/ImageImports.h"
#include "support/processes/ProcessResources.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();
using GetClassObjectProc = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

FARPROC Export(HMODULE module, const char* name)
{
    return ::GetProcAddress(module, name);
}

// Calls `exportName` and prints its result; false when the module lacks it.
bool CallAndPrint(HMODULE module, const char* exportName)
{
    const auto entryPoint = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(Export(module, exportName)));
    if (!entryPoint)
        return false;
    std::printf("%s 0x%08lx\n", exportName, static_cast<unsigned long>(entryPoint()));
    return true;
}

// Loads the module and prints "loaded", or "refused <last error>" and returns null.
HMODULE LoadAndPrint(const std::wstring& path)
{
    const HMODULE module = ::LoadLibraryW(path.c_str());
    if (module)
        std::printf("loaded\n");
    else
        std::printf("refused %lu\n", ::GetLastError());
    return module;
}

// Loads the module and calls `exportName` (none: only loads it).
int LoadAndCall(const TestSupport::ScenarioArguments& arguments, const char* exportName)
{
    if (arguments.size() != 1)
        return 1;
    const HMODULE module = LoadAndPrint(arguments[0]);
    if (!module)
        return 0;
    const int exitCode = !exportName || CallAndPrint(module, exportName) ? 0 : 3;
    std::fflush(stdout);
    ::FreeLibrary(module);
    return exitCode;
}

LONG WINAPI HostFilter(EXCEPTION_POINTERS*)
{
    std::printf("host filter ran\n");
    std::fflush(stdout);
    ::ExitProcess(0);
}

// Whose code the process's unhandled-exception filter is: asked by installing ours and
// putting the answer back.
std::string FilterOwner()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER current = ::SetUnhandledExceptionFilter(HostFilter);
    ::SetUnhandledExceptionFilter(current);
    if (current == HostFilter)
        return "host";
    HMODULE owner = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(current)), &owner) ||
        !::GetModuleFileNameW(owner, path, MAX_PATH))
        return "unmapped";
    const wchar_t* leaf = std::wcsrchr(path, L'\\');
    char name[MAX_PATH] = {};
    std::snprintf(name, sizeof name, "%ls", leaf ? leaf + 1 : path);
    return name;
}

// A fault after the module came and went (or refused to come) reaches the host's filter.
int FilterAfterModule(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 1)
        return 1;
    ::SetUnhandledExceptionFilter(HostFilter);
    const HMODULE module = ::LoadLibraryW(arguments[0].c_str());
    std::printf("after load: %s\n", FilterOwner().c_str());
    if (module)
        ::FreeLibrary(module);
    std::printf("after unload: %s\n", FilterOwner().c_str());
    std::fflush(stdout);
    *static_cast<volatile int*>(nullptr) = 1;
    return 2;
}

// The DLLs that the module at `path` imports, at load or on first use.
std::vector<std::string> ImportedDllNames(const std::wstring& path)
{
    const HMODULE image = ::LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!image)
        return {};
    std::vector<std::string> names = TestSupport::ImportedDllNames(reinterpret_cast<const BYTE*>(image));
    ::FreeLibrary(image);
    return names;
}

bool LoadAndFree(const std::wstring& path)
{
    const HMODULE module = ::LoadLibraryW(path.c_str());
    if (module)
        ::FreeLibrary(module);
    return module != nullptr;
}

// Loads the module that often and prints the process's resources before and after. The
// DLLs it imports stay loaded throughout, and a first load before the count may set up
// what a process keeps once, so what the loads leave is what each load leaves.
int SoakLoads(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 2)
        return 1;
    for (const std::string& name : ImportedDllNames(arguments[0]))
        ::LoadLibraryA(name.c_str());
    LoadAndFree(arguments[0]);
    const int loads = std::stoi(arguments[1]);
    int loaded = 0;
    std::printf("before %s\n", TestSupport::FormatProcessResources(TestSupport::MeasureProcessResources()).c_str());
    for (int load = 0; load < loads; ++load)
        loaded += LoadAndFree(arguments[0]) ? 1 : 0;
    std::printf("after %s\n", TestSupport::FormatProcessResources(TestSupport::MeasureProcessResources()).c_str());
    std::printf("loaded %d refused %d\n", loaded, loads - loaded);
    return 0;
}

// The loaded file goes away before registration, so its AppContainer grant cannot read
// the file's security.
int RegisterMoved(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 2)
        return 1;
    const HMODULE module = LoadAndPrint(arguments[0]);
    if (!module)
        return 0;
    if (::MoveFileW(arguments[0].c_str(), arguments[1].c_str()))
        std::printf("moved\n");
    else
        std::printf("move failed %lu\n", ::GetLastError());
    const int exitCode = CallAndPrint(module, "DllRegisterServer") ? 0 : 3;
    std::fflush(stdout);
    ::FreeLibrary(module);
    return exitCode;
}

// One add-on object through the module's class factory.
HRESULT CreateObject(HMODULE module)
{
    const auto getClassObject =
        reinterpret_cast<GetClassObjectProc>(reinterpret_cast<void*>(Export(module, "DllGetClassObject")));
    if (!getClassObject)
        return E_NOINTERFACE;
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(CLSID_BrowserHelperObject, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result))
        return result;
    IObjectWithSite* object = nullptr;
    result = factory->CreateInstance(nullptr, IID_IObjectWithSite, reinterpret_cast<void**>(&object));
    if (object)
        object->Release();
    factory->Release();
    return result;
}

int Reload(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 1)
        return 1;
    for (int round = 0; round < 2; ++round) {
        const HMODULE module = LoadAndPrint(arguments[0]);
        if (!module)
            return 0;
        std::printf("object 0x%08lx\n", static_cast<unsigned long>(CreateObject(module)));
        ::FreeLibrary(module);
        std::printf(::GetModuleHandleW(arguments[0].c_str()) ? "still loaded\n" : "unloaded\n");
        std::fflush(stdout);
    }
    return 0;
}

// Keeps the module's file in use (mapped into this process) while another program, such as
// an installer, works on it.
int Hold(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 1)
        return 1;
    const HMODULE module = LoadAndPrint(arguments[0]);
    std::fflush(stdout);
    if (!module)
        return 0;
    char buffer[64];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read != 0) {
    }
    ::FreeLibrary(module);
    return 0;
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
        {"filter", FilterAfterModule},
        {"soak", SoakLoads},
        {"register-moved", RegisterMoved},
        {"reload", Reload},
        {"hold", Hold},
    });
}
