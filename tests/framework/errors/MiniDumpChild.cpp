// Child process of the minidump tests: the dump writer keeps process-wide state, so each
// scenario runs in a fresh process. Usage: minidump_child <scenario> <option key>.
// Prints one block per WriteMiniDump call: "message=", "text=" and "path=" lines (UTF-8,
// line breaks escaped).
#include "base/TextConversion.h"
#include "errors/MiniDump.h"
#include "errors/SehFrame.h"
#include "options/AppOptions.h"
#include "support/processes/ChildProcess.h"
#include "support/processes/ChildScenario.h"
#include "support/processes/ClockLongAfterLoad.h"
#include "support/processes/HardwareFaults.h"
#include "support/processes/ImportReplacement.h"
#include "support/processes/TestThread.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct DumpCall {
    std::wstring message;
    std::string text;
    std::wstring path;
};

void Print(const DumpCall& call)
{
    std::printf("message=%s\ntext=%s\npath=%s\n", Util::WideToUtf8(call.message).c_str(),
                TestSupport::EscapeLineBreaks(call.text).c_str(), Util::WideToUtf8(call.path).c_str());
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

// The program's calls of Sleep, noted instead of waited for.
std::vector<DWORD> g_waits;

void WINAPI NoteWait(DWORD milliseconds)
{
    g_waits.push_back(milliseconds);
}

// One dump on a fault, printed with "waits=" and the waits it asked for (milliseconds,
// separated by commas).
void DumpOnFaultNotingWaits()
{
    const TestSupport::ImportReplacement sleep("kernel32.dll", "Sleep", reinterpret_cast<void*>(&NoteWait));
    Print(DumpOnFault(true, false));
    std::string waits;
    for (const DWORD wait : g_waits)
        waits += (waits.empty() ? "" : ",") + std::to_string(wait);
    std::printf("waits=%s\n", waits.c_str());
}

// The scenarios; "process=<id>" follows each.
const std::vector<TestSupport::ScenarioAction> kScenarios = {
    {"disabled", [] { Print(DumpOnFault(false, false)); }},
    {"twice",
     [] {
         Print(DumpOnFault(true, false));
         Print(DumpOnFault(true, false));
     }},
    {"forced-on-other-thread",
     [] {
         Print(DumpOnFault(true, false));
         DumpCall forced;
         TestSupport::TestThread([&] { forced = DumpOnFault(true, true); }).Join();
         Print(forced);
         Print(DumpOnFault(true, false));
     }},
    {"no-pointers",
     [] {
         DumpCall call;
         const int result = Util::WriteMiniDump(true, nullptr, call.message, call.text, call.path, false, 7);
         Print(call);
         std::printf("result=%d\n", result);
     }},
    {"once", [] { DumpOnFaultNotingWaits(); }},
    {"once-long-after-load",
     [] {
         const TestSupport::ClockLongAfterLoad clock;
         DumpOnFaultNotingWaits();
     }},
};

}  // namespace

int main()
{
    return TestSupport::RunScenarioFromCommandLine(TestSupport::ScenariosAround(
        kScenarios, [](const TestSupport::ScenarioArguments& arguments, const std::function<void()>& action) {
            if (arguments.size() != 1)
                return 1;
            Cmn::AppOptions::Initialize(arguments[0]);
            action();
            std::printf("process=%lu\n", static_cast<unsigned long>(::GetCurrentProcessId()));
            return 0;
        }));
}
