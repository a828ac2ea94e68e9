#include "ChildScenario.h"

#include "base/TextConversion.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace TestSupport {

std::vector<Scenario> ScenariosAround(const std::vector<ScenarioAction>& actions, const AroundScenario& around)
{
    std::vector<Scenario> scenarios;
    for (const auto& [name, action] : actions)
        scenarios.push_back({name, [around, action = action](const ScenarioArguments& arguments) {
                                 return around(arguments, action);
                             }});
    return scenarios;
}

std::string UnknownScenarioLine(const std::wstring& name)
{
    return "unknown scenario " + Util::WideToUtf8(name);
}

const Scenario* FindScenario(const std::vector<Scenario>& scenarios, const std::wstring& name)
{
    const std::string narrowName = Util::WideToUtf8(name);
    for (const Scenario& scenario : scenarios)
        if (narrowName == scenario.name)
            return &scenario;
    return nullptr;
}

int ReportUnknownScenario(const std::wstring& name)
{
    std::printf("%s\n", UnknownScenarioLine(name).c_str());
    std::fflush(stdout);
    return kUnknownScenarioExitCode;
}

std::vector<std::wstring> CommandLineArguments()
{
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::wstring> result(arguments + (count > 0 ? 1 : 0), arguments + count);
    ::LocalFree(arguments);
    return result;
}

int RunScenarioFromCommandLine(const std::vector<Scenario>& scenarios)
{
    std::vector<std::wstring> arguments = CommandLineArguments();
    const std::wstring name = arguments.empty() ? std::wstring() : arguments.front();
    const Scenario* scenario = FindScenario(scenarios, name);
    if (!scenario)
        return ReportUnknownScenario(name);
    arguments.erase(arguments.begin());
    const int exitCode = scenario->run(arguments);
    std::fflush(stdout);
    return exitCode;
}

}  // namespace TestSupport
