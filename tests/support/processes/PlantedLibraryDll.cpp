// A DLL left where a program might look for another DLL of the same name (the current
// folder, the program's folder): when it is loaded, it appends its own path to the journal
// named by VANTREL_PLANTED_JOURNAL. It exports nothing.
#include "Journal.h"

#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(module, path, MAX_PATH);
        TestSupport::AppendJournalLine(L"VANTREL_PLANTED_JOURNAL", std::string("loaded ") + path);
    }
    return TRUE;
}
