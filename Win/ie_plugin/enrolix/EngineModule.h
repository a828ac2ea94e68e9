// The 32-bit engine as a module of this process: found among the loaded modules, and its
// file's version as the reports show it.
#pragma once

#include <windows.h>

#include <string>

// The loaded "vantrelpro.dll", or null.
HMODULE FindLoadedEngine();

// The short version text of the module's file (Util::GetFileVersionText); empty for null.
// Throws the file-version errors of Util::GetFileVersionBlock and Util::GetFixedFileInfo.
std::wstring GetModuleVersionText(HMODULE module);
