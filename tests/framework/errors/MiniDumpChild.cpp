// Child process of the minidump tests: the dump writer keeps process-wide state, so each
// scenario runs in a fresh process. Usage: minidump_child <option key> <scenario>.
// Prints one block per WriteMiniDump call: "message=", "text=" and "path=" lines (UTF-8,
// line breaks escaped).
#include "options/AppOptions.h"
#include "errors/MiniDump.h"
#include "errors/SehFrame.h"
#include "base/TextConversion.h"
#include "support/ChildProcess.h"
#include "support/HardwareFaults.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct DumpCall {
    std::wstring message;
    std::string text;
    std::wstring path;
};

void Print(const DumpCall& call)
{
    std::printf("message=%s\ntext=%s\npath=%s\n", Util::WideToUtf8(call.message).c_str(), TestSupport::EscapeLineBreaks(call.text).c_str(),
                Util::WideToUtf8(call.path).c_str());
}

// An access violation whose filter writes the dump, as a guarded call's would.
DumpCall DumpOnFault(bool enabled, bool force)
{
    DumpCall call;
    auto fault = [] { TestSupport::WriteThroughNullPointer(); };
    auto filter = [&](EXCEPTION_POINTERS* p) -> LONG {
        return Util::WriteMiniDump(enabled, p, call.message, call.text, call.path, force, EXCEPTION_EXECUTE_HANDLER);
    };
    Util::RunInSehFrame(fault, filter, nullptr);
    return call;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    Cmn::AppOptions::Initialize(Util::AnsiToWide(argv[1]));
    const std::string scenario = argv[2];
    if (scenario == "disabled") {
        Print(DumpOnFault(false, false));
    } else if (scenario == "twice") {
        Print(DumpOnFault(true, false));
        Print(DumpOnFault(true, false));
    } else if (scenario == "forced-on-other-thread") {
        Print(DumpOnFault(true, false));
        DumpCall forced;
        std::thread([&] { forced = DumpOnFault(true, true); }).join();
        Print(forced);
        Print(DumpOnFault(true, false));
    } else if (scenario == "no-pointers") {
        DumpCall call;
        const int result = Util::WriteMiniDump(true, nullptr, call.message, call.text, call.path, false, 7);
        Print(call);
        std::printf("result=%d\n", result);
    } else {
        return 2;
    }
    std::printf("process=%lu\n", static_cast<unsigned long>(::GetCurrentProcessId()));
    return 0;
}
