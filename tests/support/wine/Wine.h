// Whether the tests run under Wine, for the few behaviours where Wine is known to differ
// from Windows: a test skips with the reason rather than asserting Wine's behaviour.
#pragma once

#include <windows.h>

namespace TestSupport {

inline bool RunningUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine's GetEffectiveRightsFromAclW is a stub that fails with ERROR_INVALID_FUNCTION for
// every trustee, and SetEntriesInAclW with SetFileSecurityW report success without keeping
// the entries: an AppContainer grant on a real file cannot be shown under Wine.
constexpr char kWineAppContainerGrantGap[] =
    "Wine's effective-rights query is a stub and its ACL updates keep no entries";

// Wine keeps no DACL given to a new folder or set on it later: reading one back gives
// entries made from the folder's Unix mode bits, neither protected nor those written.
constexpr char kWineFileDaclGap[] = "Wine keeps no DACL of a folder; it reads one back from the mode bits";

// Wine creates a window where CreateWindowEx asked for it even when a WH_CBT hook moved
// it in the creation record of HCBT_CREATEWND (Windows creates it where the hook put it);
// its message boxes also centre themselves on the screen after creation. A box centred
// by a creation hook cannot be seen in its place under Wine.
constexpr char kWineCbtCreatePositionGap[] =
    "Wine ignores the position a WH_CBT hook writes into the creation record";

// Wine 8 shows a Unix symbolic link to a folder as a reparse point, but one to a file as
// the file itself (no FILE_ATTRIBUTE_REPARSE_POINT, also when opened with
// FILE_FLAG_OPEN_REPARSE_POINT); deleting such a link deletes the file it points to. It
// makes no junctions. A store's refusal of a file that is a link cannot be shown under Wine.
constexpr char kWineFileLinkGap[] = "Wine shows a Unix symbolic link to a file as the file itself";

// Wine's mbtowc takes a lead byte of a double-byte code page given alone (a count of 1)
// for a character, the code page's default U+30FB; Windows' returns -1, an invalid one.
constexpr char kWineLoneLeadByteGap[] = "Wine's mbtowc gives U+30FB for a lone lead byte where Windows' fails";

}  // namespace TestSupport
