// Child process of the minidump tests: the dump writer keeps process-wide state, so each
// scenario runs in a fresh process. Usage: minidump_child <scenario> <option key>.
// Prints one block per WriteMiniDump call: "message=", "text=" and "path=" lines (UTF-8,
// line breaks escaped).
#include "options/AppOptions.h"
#include "errors/MiniDump.h"
#include "errors/SehFrame.h"
#include "base/TextConversion.h"
#include "support/ChildProcess.h"
#include "support/ChildScenario.h"
#include "support/HardwareFaults.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <thread>
#include <vector>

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

// The scenarios; "process=<id>" follows each.
const std::vector<TestSupport::ScenarioAction> kScenarios = {
    {"disabled", [] { Print(DumpOnFault(false, false)); }},
    {"twice", [] {
         Print(DumpOnFault(true, false));
         Print(DumpOnFault(true, false));
     }},
    {"forced-on-other-thread", [] {
         Print(DumpOnFault(true, false));
         DumpCall forced;
         std::thread([&] { forced = DumpOnFault(true, true); }).join();
         Print(forced);
         Print(DumpOnFault(true, false));
     }},
    {"no-pointers", [] {
         DumpCall call;
         const int result = Util::WriteMiniDump(true, nullptr, call.message, call.text, call.path, false, 7);
         Print(call);
         std::printf("result=%d\n", result);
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
