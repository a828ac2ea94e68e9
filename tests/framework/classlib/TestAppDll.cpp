// A DLL whose application object journals its start-up and shut-down. The start-up
// result comes from the environment variable VT_CLASSLIB_INIT: "true" (or unset),
// "false", "throw", or "clear" (clears the current-application record and succeeds).
// Any other value fails the start-up and is journalled, so a misspelt mode shows.
#include "base/TextConversion.h"
#include "classlib/AppEntryPoints.h"
#include "classlib/CWinApp.h"
#include "classlib/ThisModule.h"
#include "support/processes/Journal.h"

#include <windows.h>

#include <iterator>
#include <stdexcept>
#include <string>

namespace {

const wchar_t kJournal[] = L"VT_CLASSLIB_JOURNAL";

std::wstring InitMode()
{
    wchar_t mode[32] = {};
    ::GetEnvironmentVariableW(L"VT_CLASSLIB_INIT", mode, static_cast<DWORD>(std::size(mode)));
    return mode;
}

class TestDllApp : public CWinApp {
public:
    TestDllApp() : CWinApp(L"TestDllApp") {}

    BOOL InitInstance() override
    {
        const bool ownInstance = GetInstanceHandle() == GetThisModuleInstance();
        TestSupport::AppendJournalLine(kJournal, ownInstance ? "dll init" : "dll init with a wrong instance");
        const std::wstring mode = InitMode();
        if (mode == L"false")
            return FALSE;
        if (mode == L"throw")
            throw std::runtime_error("start-up failed");
        if (mode == L"clear") {
            ClearCurrentApp();
            return TRUE;
        }
        if (!mode.empty() && mode != L"true") {
            TestSupport::AppendJournalLine(kJournal, "unknown start-up mode " + Util::WideToUtf8(mode));
            return FALSE;
        }
        return TRUE;
    }

    int ExitInstance() override
    {
        TestSupport::AppendJournalLine(kJournal, "dll exit");
        return 0;
    }
};

TestDllApp s_app;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return AppDllMain(instance, reason);
}
