// The child side of a test's child process: the program is run as
// "<child> <scenario> [arguments]" (TestSupport::RunChildScenario) and runs the function
// its table names for <scenario>. Every child reports a name it does not know the same
// way, so the test side can tell a misspelt scenario from a failing one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

using ScenarioArguments = std::vector<std::wstring>;

// One scenario: its name and what it does with the arguments after the name; the result
// is the process's exit code.
struct Scenario {
    const char* name;
    std::function<int(const ScenarioArguments&)> run;
};

// Scenarios that differ only in one action and share what runs around it (reading the
// arguments, setting up, printing a last line): `around` gets the arguments and the
// action, runs the action at its place and returns the exit code.
using ScenarioAction = std::pair<const char*, std::function<void()>>;
using AroundScenario = std::function<int(const ScenarioArguments&, const std::function<void()>& action)>;
std::vector<Scenario> ScenariosAround(const std::vector<ScenarioAction>& actions, const AroundScenario& around);

// The exit code of a child asked for a scenario it does not know; it also prints
// "unknown scenario <name>".
constexpr int kUnknownScenarioExitCode = 2;
std::string UnknownScenarioLine(const std::wstring& name);

// The scenario called `name`; null when the table has none.
const Scenario* FindScenario(const std::vector<Scenario>& scenarios, const std::wstring& name);

// Prints UnknownScenarioLine(name) and returns kUnknownScenarioExitCode.
int ReportUnknownScenario(const std::wstring& name);

// This process's arguments after the program name.
std::vector<std::wstring> CommandLineArguments();

// Runs the scenario named by the first argument of this process's command line with the
// arguments after it; an unknown or missing name is reported as above.
int RunScenarioFromCommandLine(const std::vector<Scenario>& scenarios);

}  // namespace TestSupport
