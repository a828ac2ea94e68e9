// Child process of the pending reports' tests: a helper at logon that sends a store's
// reports, and a writer that dies while writing one. Usage:
//   pending_reports_child send <option key> <error server URL> <store folder>
//     sends the store's reports as the registration helper does, then prints "sent"
//   pending_reports_child send-within <option key> <error server URL> <store folder> <ms>
//     sends as the registration helper does, with that time limit: prints "sent", or
//     "gave up" and ends the process at once as the helper does
//   pending_reports_child write-and-wait <store folder> <dump path>
//     writes a report with the dump up to its last step but the rename, prints "written"
//     and waits to be ended
#include "base/TextConversion.h"
#include "options/AppOptions.h"
#include "platform/FileTimes.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/PendingReportOptions.h"
#include "reporting/PendingReportSender.h"
#include "reporting/PendingReportStore.h"
#include "support/processes/ChildScenario.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Print(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int Send(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 3)
        return 1;
    Cmn::AppOptions::Initialize(arguments[0]);
    VtUI::SetErrorServerUrlForTesting(Util::WideToAnsi(arguments[1]));
    VtUI::SendStoreReportsOnThisThread(VtUI::PendingReportStore(arguments[2]));
    Print("sent");
    return 0;
}

int SendWithin(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 4)
        return 1;
    Cmn::AppOptions::Initialize(arguments[0]);
    VtUI::SetErrorServerUrlForTesting(Util::WideToAnsi(arguments[1]));
    VtUI::SetPendingReportsFolderForTesting(arguments[2]);
    if (VtUI::SendPendingReportsAtLogon(std::stoul(arguments[3]))) {
        Print("sent");
        return 0;
    }
    Print("gave up");
    ::ExitProcess(0);
}

int WriteAndWait(const TestSupport::ScenarioArguments& arguments)
{
    if (arguments.size() != 2)
        return 1;
    VtUI::PendingReportWriter writer(arguments[0], Util::CurrentFileTime());
    writer.WriteDump(arguments[1]);
    writer.WriteFields({{"Email", ""}, {"ErrorMessage", "half written"}}, Util::WideToUtf8(arguments[1]));
    Print("written");
    ::Sleep(INFINITE);
    return 0;
}

}  // namespace

int main()
{
    return TestSupport::RunScenarioFromCommandLine(
        {{"send", Send}, {"send-within", SendWithin}, {"write-and-wait", WriteAndWait}});
}
