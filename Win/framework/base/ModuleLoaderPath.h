// The path the loader knows a module by, read whole. GetModuleFileNameW cuts a path
// that does not fit its buffer and still reports success, so every reader of a module's
// path goes through here.
#pragma once

#include <windows.h>

#include <string>

namespace Util {

// The loader's path of `module` (null: the process's executable), exactly as the loader
// holds it (no long form, a "\\?\" prefix kept). Never cut: the buffer grows until the
// whole path fits. Throws Win32Exception "GetModuleFileName failed" when the system
// cannot name the module.
std::wstring GetModuleLoaderPath(HMODULE module);

}  // namespace Util
