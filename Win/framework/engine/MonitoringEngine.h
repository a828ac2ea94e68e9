// The monitoring engine: a separate DLL of the product that does all monitoring. The
// add-on hands it each browser through InitVantrel (64-bit engine), the registration
// helper asks it for the per-user registration through InitVantrel2 (32-bit engine).
// Both engines register ENGINE_CLSID as an in-process COM server naming their file, so
// COM can load an engine that is not on the search path.
#pragma once

#include <windows.h>

struct IWebBrowser2;

namespace Cmn {

// {2B4C4770-27FD-4A09-B17D-33CA580965FB}
inline constexpr CLSID ENGINE_CLSID = {0x2B4C4770, 0x27FD, 0x4A09, {0xB1, 0x7D, 0x33, 0xCA, 0x58, 0x09, 0x65, 0xFB}};

// File names as loaded, and as looked up among the loaded modules (case is ignored there).
inline constexpr wchar_t kEngine64FileName[] = L"VantrelProx64.dll";
inline constexpr wchar_t kEngine64ModuleName[] = L"vantrelprox64.dll";
inline constexpr wchar_t kEngine32FileName[] = L"VantrelPro.dll";
inline constexpr wchar_t kEngine32ModuleName[] = L"vantrelpro.dll";
// The other edition's engine registers the same class from this module.
inline constexpr wchar_t kOtherEditionEngineModuleName[] = L"vantrel.dll";

inline constexpr char kInitVantrelName[] = "InitVantrel";
inline constexpr char kInitVantrel2Name[] = "InitVantrel2";

// Attach (true): the engine may use *browser until the matching detach and may store a
// non-zero value in *cookie. Detach (false): the engine stops using the browser, after
// which the caller releases it and sets the cookie to 0. Called on the browser frame's
// thread; attach may be repeated for a browser already attached.
using InitVantrelProc = void (*)(IWebBrowser2** browser, bool attach, LONG* cookie);

// Performs the current user's registration of the browser plug-in. Called at most once
// per run, with COM initialised as a single-threaded apartment.
using InitVantrel2Proc = void (*)();

}  // namespace Cmn
