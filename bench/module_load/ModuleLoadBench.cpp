// Row module-load: loading and freeing a module in a host that tools/bench runs under a browser's
// file name, so that the add-on's load policy lets it start. Like a browser, the host has
// the system DLLs loaded that the add-on imports (and, through its manifest, version 6 of
// the common controls) and has read the user's registry before any add-on arrives; with
// --bare-host it has done nothing.
//   module_load_bench [--bare-host] warm <subject dll> <baseline dll>
//       loads and frees each many times, alternating, after a first load of each
//   module_load_bench [--bare-host] cold <dll> <case>
//       the first load (and free) of the module in this process: "figure module-load cold/<case>"
#include "harness/BenchHarness.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

void LoadAndFree(const wchar_t* path)
{
    const HMODULE module = ::LoadLibraryW(path);
    if (!module)
        Bench::Fail("the module did not load (error " + std::to_string(::GetLastError()) + ")");
    ::FreeLibrary(module);
}

// What a browser has done before its first add-on arrives: loaded the system DLLs the
// add-on imports, and opened the user's part of the registry.
void ActLikeABrowser()
{
    HKEY software = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &software) != ERROR_SUCCESS)
        Bench::Fail("cannot open the user's registry");
    ::RegCloseKey(software);
    for (const wchar_t* name :
         {L"advapi32.dll", L"user32.dll", L"gdi32.dll", L"ole32.dll", L"oleaut32.dll", L"shell32.dll",
          L"comctl32.dll", L"uxtheme.dll", L"wininet.dll", L"version.dll", L"msimg32.dll"}) {
        if (!::LoadLibraryW(name))
            Bench::Fail("cannot load a browser's system DLL");
    }
}

int Usage()
{
    std::fwprintf(stderr, L"usage: module_load_bench [--bare-host] warm <subject dll> <baseline dll>\n"
                          L"       module_load_bench [--bare-host] cold <dll> <case>\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool bareHost = argc > 1 && std::wstring(argv[1]) == L"--bare-host";
    if (bareHost) {
        --argc;
        ++argv;
    } else {
        ActLikeABrowser();
    }
    if (argc != 4)
        return Usage();
    const std::string host = bareHost ? "-bare-host" : "";
    const std::wstring mode = argv[1];
    if (mode == L"warm") {
        const wchar_t* subject = argv[2];
        const wchar_t* baseline = argv[3];
        const Bench::Comparison comparison =
            Bench::CompareInterleaved([&] { LoadAndFree(subject); }, [&] { LoadAndFree(baseline); }, 15, 20);
        Bench::PrintComparison("module-load", "load" + host + "/" + Bench::ArchitectureName(), comparison, "ms", 1e3);
        return 0;
    }
    if (mode == L"cold") {
        const double seconds = Bench::TimeOnce([&] { LoadAndFree(argv[2]); });
        char caseName[64];
        std::snprintf(caseName, sizeof(caseName), "cold%s/%ls", host.c_str(), argv[3]);
        Bench::PrintFigure("module-load", caseName, seconds * 1e3, "ms");
        return 0;
    }
    return Usage();
}
