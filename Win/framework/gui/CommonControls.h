// The window classes of the common controls, for dialogs whose templates use them. The
// common controls library is loaded on first use rather than with the module: its start-up
// connects to the display, which a program that shows no window (the registration helper
// at logon) should not pay for.
#pragma once

#include <windows.h>

namespace GUI {

// Loads the common controls library once, inside the activation context of this module's
// own manifest when it has one (a DLL's resource 2, which names version 6 of the library,
// as the loader would for a static import; a program's manifest is the process's default
// already), and registers the `classes` (ICC_ flags) with InitCommonControlsEx. Throws
// what the library binding throws when the library or its entry point cannot be found.
void InitCommonControlClasses(DWORD classes);

}  // namespace GUI
