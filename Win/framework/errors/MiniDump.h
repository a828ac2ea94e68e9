// Minidumps of the running process for error reports. Called from exception filters,
// before the failing stack is unwound; never throws, every failure becomes the dump
// message. One dump per process unless forced: later errors refer to the first.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <ctime>
#include <functional>
#include <string>

namespace Util {

// Writes a dump into the folder of the option "MiniDumpPath" (default: the temporary
// folder), named <module file>.<process id>.<thread id>.dmp, and fills the three texts:
// dumpMessage ("Saved dump file to ..." or why not), exceptionText (DescribeSehException,
// SehExceptionDescription.h, also when disabled) and dumpPath (the file offered with the
// report). Returns `result` unchanged so that a filter can return the call's value. The work runs on a helper
// thread while the caller waits, so a filter short of stack can call it; the dump and its
// name are still those of the calling thread.
int WriteMiniDump(bool enabled, EXCEPTION_POINTERS* pointers, std::wstring& dumpMessage, std::string& exceptionText,
                  std::wstring& dumpPath, bool force, int result);

// WriteMiniDump for the C++ exception whose thrown object is `thrownObject`: when the
// calling thread's last throw threw it, the dump also carries the stack that throw
// recorded (base/ThrowStack.h), as the user stream of ThrowStackStream.h, which a report
// written after unwinding needs to name the throw site.
int WriteThrownExceptionMiniDump(const void* thrownObject, bool enabled, EXCEPTION_POINTERS* pointers,
                                 std::wstring& dumpMessage, std::string& exceptionText, std::wstring& dumpPath,
                                 bool force, int result);

// Whether a dump taken at `now` waits 3 seconds first: the module was loaded at
// `loadTime` (both clock() values) fewer than 15 whole seconds before.
bool DumpWaitsForStartUp(std::clock_t now, std::clock_t loadTime);

// Replaces the debug-help library's writer, process-wide, for tests that must see the
// writer fail or fault; an empty function puts the library back.
using DumpFileWriter =
    std::function<BOOL(HANDLE file, MINIDUMP_TYPE type, MINIDUMP_EXCEPTION_INFORMATION* exception)>;
void SetDumpFileWriterForTesting(DumpFileWriter writer);

}  // namespace Util
