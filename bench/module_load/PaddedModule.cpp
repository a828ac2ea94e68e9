// The baseline of the module load benchmark: a DLL of the add-on's size, with its manifest,
// that does no start-up work. Its size comes from constant data the loader maps like the
// add-on's code.
#include <windows.h>

// Exported, so that the linker keeps it; a non-zero start, so that it is stored in the file.
extern "C" __declspec(dllexport) const unsigned char kPadding[MODULE_PADDING_BYTES] = {1};

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
