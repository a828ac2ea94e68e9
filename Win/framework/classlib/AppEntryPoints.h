// The two ways a module starts and ends its application object. A DLL calls
// AppDllMain from its DllMain, a program returns AppWinMain from its wWinMain:
//
//   extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
//   { return AppDllMain(instance, reason); }
//
//   int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
//   { return AppWinMain(instance); }
#pragma once

#include <windows.h>

// Process attach: InitInstance; on FALSE (or an exception) ExitInstance runs, the
// current-application record is cleared and the attach fails. Process detach:
// ExitInstance once, unless the record has been cleared. Other reasons: TRUE.
// Without an application object every call returns TRUE. No exception leaves it.
BOOL AppDllMain(HINSTANCE instance, DWORD reason);

// Whether the calling thread is inside this module's AppDllMain, where it holds the
// loader lock: no thread it starts can run before the entry point returns.
bool IsInsideModuleEntryPoint();

// InitInstance; on FALSE ExitInstance and its result is the exit code; otherwise
// Run (which ends at once when there is no main window) gives the exit code.
// Without an application object returns -1.
int AppWinMain(HINSTANCE instance);
