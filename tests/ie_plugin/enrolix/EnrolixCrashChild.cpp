// Child of the crash analysis test of enrolix.exe (tests/tools/enrolix_crash_analysis_wine_test.py):
// runs the given copy of enrolix.exe as a logon runs it, while the machine's plug-in
// version differs from the user's and the engine's class is not registered, with its dump
// written into the given folder. Answers the error dialog with OK (nothing is sent) and
// prints the program's exit code and the texts of the dialog's edit boxes ("exit=",
// "edit=" lines, line breaks as "\r" and "\n").
//   enrolix_crash_child <program> <dump folder>
#include "base/ScopeExit.h"
#include "support/gui/MessageBoxAnswers.h"
#include "support/processes/ChildProcess.h"
#include "support/product_state/ExceptionDlgOptions.h"
#include "support/product_state/PlugInOption.h"
#include "support/product_state/RegistrationVersionsState.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    try {
        const std::wstring program = argv[1];
        const std::wstring dumpFolder = argv[2];
        const TestSupport::RegistrationVersionsState versions;
        versions.SetMachineVersion(L"11.0.25");
        const TestSupport::ExceptionDlgOptions dialogOptions;
        TestSupport::WritePlugInOption(L"MiniDumpPath", REG_SZ, dumpFolder.c_str(),
                                       static_cast<DWORD>((dumpFolder.size() + 1) * sizeof(wchar_t)));
        const Util::ScopeExit removeDumpPath([] { TestSupport::RemovePlugInOption(L"MiniDumpPath"); });
        const TestSupport::AnsweredRun run = TestSupport::RunAnsweringMessageBoxes(L"\"" + program + L"\"", program);
        std::printf("exit=%lu\n", static_cast<unsigned long>(run.exitCode));
        for (const TestSupport::SeenMessageBox& box : run.boxes) {
            for (const std::wstring& edit : box.edits)
                std::printf("edit=%s\n", TestSupport::EscapeLineBreaks(edit).c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::printf("enrolix_crash_child: %s\n", error.what());
        return 1;
    }
}
