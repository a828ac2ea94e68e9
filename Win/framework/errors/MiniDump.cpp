#include "MiniDump.h"

#include "HelperThreadCall.h"
#include "SehExceptionDescription.h"
#include "SehFrame.h"
#include "ThrowStackStream.h"

#include "base/AutoCloseHandle.h"
#include "base/AutoFreeLibrary.h"
#include "base/Exceptions.h"
#include "base/Lock.h"
#include "base/TextConversion.h"
#include "classlib/ThisModule.h"
#include "options/AppOptions.h"
#include "platform/Paths.h"

#include <dbghelp.h>

#include <cstdio>
#include <exception>

namespace Util {

namespace {

// Taken by a static initialiser, that is while the module starts up.
const std::clock_t s_loadTime = std::clock();

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// What one process remembers between dumps. The lock keeps two dumps apart, and with
// them two threads out of the single-threaded debug-help library; the writer runs inside
// a frame that takes its faults, so a fault there cannot unwind past the lock's release.
struct DumpState {
    DumpState() { ::InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    bool attempted = false;
    std::wstring lastDumpPath;
    // The buffer of the dump's throw stack stream: here rather than on a stack that may be
    // short of room.
    ThrowStackStream thrownAt;
};

DumpState& State()
{
    static DumpState state;
    return state;
}

DumpFileWriter& ReplacedWriter()
{
    static DumpFileWriter writer;
    return writer;
}

// One WriteMiniDump call, handed to the helper thread: the caller's arguments and thread.
struct DumpRequest {
    bool enabled;
    EXCEPTION_POINTERS* pointers;
    DWORD threadId;
    std::wstring& dumpMessage;
    std::string& exceptionText;
    std::wstring& dumpPath;
    bool force;
    // The calling thread's record of its throw, for the dump of a C++ exception.
    const ThrowStack* thrownAt = nullptr;
};

std::wstring DumpFileName(const std::wstring& modulePath, DWORD threadId)
{
    wchar_t ids[32];
    std::swprintf(ids, sizeof ids / sizeof ids[0], L".%lu.%lu.dmp",
                  static_cast<unsigned long>(::GetCurrentProcessId()), static_cast<unsigned long>(threadId));
    return GetPathLeaf(modulePath) + ids;
}

std::wstring DumpFolder(const std::wstring& modulePath)
{
    std::wstring folder = GetTempFolder();
    if (folder.empty())
        folder = GetParentFolder(modulePath);
    return Cmn::AppOptions::GetString("MiniDumpPath", folder);
}

std::wstring ErrorNumber(DWORD error)
{
    return std::to_wstring(static_cast<unsigned long>(error));
}

// Runs the writer inside a frame that takes any fault in it. Returns whether the dump was
// written; on a fault, false with its code in faultCode.
bool CallWriter(MiniDumpWriteDumpFunction writeDump, HANDLE file, MINIDUMP_TYPE type,
                MINIDUMP_EXCEPTION_INFORMATION* exceptionInfo, MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                DWORD& faultCode)
{
    BOOL written = FALSE;
    auto write = [&] {
        const DumpFileWriter& replaced = ReplacedWriter();
        written = replaced ? replaced(file, type, exceptionInfo)
                           : writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file, type, exceptionInfo,
                                       userStreams, nullptr);
    };
    auto takeFaults = [](EXCEPTION_POINTERS* p) -> LONG {
        return IsGccExceptionCode(p->ExceptionRecord->ExceptionCode) ? EXCEPTION_CONTINUE_SEARCH
                                                                     : EXCEPTION_EXECUTE_HANDLER;
    };
    return !RunInSehFrame(write, takeFaults, &faultCode) && written;
}

// Steps from choosing the file to writing it; the library is loaded and the state locked.
void WriteDumpFile(MiniDumpWriteDumpFunction writeDump, const std::wstring& modulePath, const DumpRequest& request,
                   DumpState& state)
{
    std::wstring fullPath;
    try {
        fullPath = CombinePath(DumpFolder(modulePath), DumpFileName(modulePath, request.threadId));
    } catch (const std::exception& e) {
        request.dumpMessage = L"Failed to create dump file name " + WhatText(e);
        return;
    }

    const AutoCloseFileHandle file(::CreateFileW(fullPath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        request.dumpMessage = L"MiniDump failed - Failed to create dump file (Error " +
                              ErrorNumber(::GetLastError()) + L") " + fullPath;
        return;
    }

    bool fullMemory = false;
    try {
        fullMemory = Cmn::AppOptions::GetBool("WriteFullMiniDump", false);
    } catch (const std::exception&) {
        // An option that cannot be read leaves the normal dump.
    }
    const MINIDUMP_TYPE type = fullMemory ? MiniDumpWithFullMemory : MiniDumpNormal;

    if (DumpWaitsForStartUp(std::clock(), s_loadTime))
        ::Sleep(3000);

    MINIDUMP_EXCEPTION_INFORMATION exceptionInfo = {request.threadId, request.pointers, FALSE};
    MINIDUMP_USER_STREAM stream = {kThrowStackStreamType, 0, &state.thrownAt};
    MINIDUMP_USER_STREAM_INFORMATION userStreams = {1, &stream};
    if (request.thrownAt)
        stream.BufferSize = FillThrowStackStream(*request.thrownAt, state.thrownAt);
    DWORD faultCode = 0;
    if (CallWriter(writeDump, file.Get(), type, request.pointers ? &exceptionInfo : nullptr,
                   stream.BufferSize ? &userStreams : nullptr, faultCode)) {
        request.dumpMessage = L"Saved dump file to " + fullPath;
        state.lastDumpPath = fullPath;
    } else if (faultCode) {
        wchar_t code[16];
        std::swprintf(code, sizeof code / sizeof code[0], L"%lx", static_cast<unsigned long>(faultCode));
        request.dumpMessage =
            L"MiniDump failed - Failed to save dump file (Exception 0x" + std::wstring(code) + L") ";
    } else {
        request.dumpMessage =
            L"MiniDump failed - Failed to save dump file (Error " + ErrorNumber(::GetLastError()) + L") ";
    }
    request.dumpPath = fullPath;
}

// One WriteMiniDump call, on the helper thread or, without one, on the caller's.
void WriteRequestedDump(DumpRequest& request)
{
    try {
        if (request.pointers)
            request.exceptionText = DescribeSehException(request.pointers);
        request.dumpMessage.clear();
        request.dumpPath.clear();
        if (!request.enabled)
            return;

        // Whatever calls into the loader comes before the lock: a thread inside a DLL's
        // load holds the loader's lock and, faulting there, waits for this one.
        std::wstring modulePath;
        std::wstring modulePathError;
        try {
            modulePath = GetModulePathName(GetThisModuleInstance());
        } catch (const std::exception& e) {
            modulePathError = WhatText(e, L"GetModulePathName() failed");
        }
        // From the system folder by its full path: a copy beside the program or in the
        // current folder would otherwise run inside a crashing process.
        const std::wstring systemFolder = GetSystemFolder();
        Cmn::AutoFreeLibrary library(
            systemFolder.empty() ? nullptr : ::LoadLibraryW(CombinePath(systemFolder, L"DBGHELP.DLL").c_str()));
        const auto writeDump = library.IsValid()
                                   ? reinterpret_cast<MiniDumpWriteDumpFunction>(reinterpret_cast<void*>(
                                         ::GetProcAddress(library.Get(), "MiniDumpWriteDump")))
                                   : nullptr;

        DumpState& state = State();
        const CriticalSectionLock hold(state.lock);
        if (state.attempted && !request.force) {
            request.dumpMessage = L"A MiniDump has already been written by this process to " + state.lastDumpPath;
            request.dumpPath = state.lastDumpPath;
            return;
        }
        // Set before anything can fail: a failed attempt counts as the process's dump.
        state.attempted = true;

        if (!modulePathError.empty()) {
            request.dumpMessage = L"MiniDump failed - " + modulePathError;
            return;
        }
        if (!library.IsValid()) {
            request.dumpMessage = L"MiniDump failed - DBGHELP.DLL not found";
            return;
        }
        if (!writeDump) {
            request.dumpMessage = L"MiniDump failed - MiniDumpWriteDump not found";
            return;
        }
        WriteDumpFile(writeDump, modulePath, request, state);
    } catch (...) {
        // Only lack of memory gets here; a filter must not throw, so the texts stay as far
        // as they got.
    }
}

}  // namespace

bool DumpWaitsForStartUp(std::clock_t now, std::clock_t loadTime)
{
    const auto wholeSeconds = static_cast<long>((now - loadTime) / 1000.0);
    return wholeSeconds < 15;
}

namespace {

int WriteMiniDumpOf(DumpRequest& request, int result)
{
    auto work = [](void* r) { WriteRequestedDump(*static_cast<DumpRequest*>(r)); };
    // Without the helper thread (see CallOnHelperThread) the dump is written here, on the
    // failing thread's own stack.
    if (!CallOnHelperThread(work, &request))
        work(&request);
    return result;
}

}  // namespace

int WriteMiniDump(bool enabled, EXCEPTION_POINTERS* pointers, std::wstring& dumpMessage, std::string& exceptionText,
                  std::wstring& dumpPath, bool force, int result)
{
    DumpRequest request = {enabled, pointers, ::GetCurrentThreadId(), dumpMessage, exceptionText, dumpPath, force};
    return WriteMiniDumpOf(request, result);
}

int WriteThrownExceptionMiniDump(const void* thrownObject, bool enabled, EXCEPTION_POINTERS* pointers,
                                 std::wstring& dumpMessage, std::string& exceptionText, std::wstring& dumpPath,
                                 bool force, int result)
{
    DumpRequest request = {enabled, pointers, ::GetCurrentThreadId(), dumpMessage, exceptionText, dumpPath, force};
    request.thrownAt = ThrowStackOf(thrownObject);
    return WriteMiniDumpOf(request, result);
}

void SetDumpFileWriterForTesting(DumpFileWriter writer)
{
    ReplacedWriter() = std::move(writer);
}

}  // namespace Util
