// enrolix.exe: the application object and the program's entry point. The program takes
// no arguments and shows no window of its own; only an error report may appear.
#include "EnrolixApp.h"

#include "classlib/AppEntryPoints.h"

#include <windows.h>

namespace {

EnrolixApp s_app;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return AppWinMain(instance);
}
