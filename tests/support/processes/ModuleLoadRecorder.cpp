#include "ModuleLoadRecorder.h"

#include "ChildProcess.h"

#include "base/AutoCloseHandle.h"
#include "base/TextConversion.h"

#include <cwctype>
#include <stdexcept>

namespace TestSupport {

namespace {

std::wstring LowerCaseLeaf(const std::wstring& path)
{
    std::wstring leaf = path.substr(path.find_last_of(L"\\/") + 1);
    for (wchar_t& c : leaf)
        c = static_cast<wchar_t>(std::towlower(c));
    return leaf;
}

// The loaded DLL's path, from the name the loader hands the debugger (a pointer, in the
// debuggee, to the text) or, without one, from the file handle.
std::wstring LoadedDllPath(HANDLE process, const LOAD_DLL_DEBUG_INFO& load)
{
    void* text = nullptr;
    if (load.lpImageName && ::ReadProcessMemory(process, load.lpImageName, &text, sizeof(text), nullptr) && text) {
        wchar_t path[MAX_PATH] = {};
        char narrow[MAX_PATH] = {};
        if (load.fUnicode && ::ReadProcessMemory(process, text, path, sizeof(path) - sizeof(wchar_t), nullptr))
            return path;
        if (!load.fUnicode && ::ReadProcessMemory(process, text, narrow, sizeof(narrow) - 1, nullptr))
            return Util::AnsiToWide(narrow);
    }
    wchar_t path[MAX_PATH] = {};
    if (load.hFile && ::GetFinalPathNameByHandleW(load.hFile, path, MAX_PATH, FILE_NAME_NORMALIZED) > 0)
        return path;
    return L"?";
}

}  // namespace

RunWithModuleLoads RunRecordingModuleLoads(const std::wstring& commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    std::wstring line = commandLine;
    if (!::CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                          &startup, &started))
        throw std::runtime_error("cannot start " + Util::WideToUtf8(commandLine) + ", error " +
                                 std::to_string(::GetLastError()));
    const Util::AutoCloseHandle process(started.hProcess);
    const Util::AutoCloseHandle thread(started.hThread);

    RunWithModuleLoads run;
    bool loaderBreakpointSeen = false;
    const ULONGLONG deadline = ::GetTickCount64() + kChildTimeLimitMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        DEBUG_EVENT event = {};
        if (now >= deadline || !::WaitForDebugEvent(&event, static_cast<DWORD>(deadline - now))) {
            ::TerminateProcess(process.Get(), 1);
            throw std::runtime_error("the debugged program timed out");
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            run.loadedDlls.push_back(LowerCaseLeaf(LoadedDllPath(process.Get(), event.u.LoadDll)));
            if (event.u.LoadDll.hFile)
                ::CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint at the start is the debugger's to take; everything
            // else is the program's.
            if (!loaderBreakpointSeen && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT)
                loaderBreakpointSeen = true;
            else
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return run;
        default: break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
}

}  // namespace TestSupport
