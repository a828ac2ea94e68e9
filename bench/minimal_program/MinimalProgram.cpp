// The baseline of the registration helper's whole-process benchmark: a Windows program
// built like it that does nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
