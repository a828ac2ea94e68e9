// A small timing harness on QueryPerformanceCounter for the benchmark programs: a subject
// and its baseline are timed in alternating samples (so that drift of a shared machine
// falls on both alike), each sample a batch of calls, and the result is printed as one
// line per measurement that bench/report.py turns into the results table:
//
//   measure <row> <case> <subject|baseline> <unit> <median> <p10> <p90> <samples>
//   figure <row> <case> <value> <unit>       (a further figure, printed beside the row)
//
// <row> is the benchmark row's name (module-load, logon, upload, ...; bench/report.py
// lists them), <case> names what was measured, without spaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Bench {

// Seconds since an arbitrary start, from the performance counter.
double Now();

struct Summary {
    double median = 0;
    double p10 = 0;
    double p90 = 0;
    size_t samples = 0;
};

struct Comparison {
    Summary subject;
    Summary baseline;
    // The first batch of each, which loads and sets up what later batches find ready; it
    // is not among the samples.
    double subjectWarmUp = 0;
    double baselineWarmUp = 0;
};

// Times `samples` batches of `callsPerSample` calls of each action, alternating, after one
// warm-up batch of each, kept apart. Values are seconds per call.
Comparison CompareInterleaved(const std::function<void()>& subject, const std::function<void()>& baseline,
                              size_t samples, size_t callsPerSample);

// Times one call of `action`; for actions that are whole runs (a process, an upload).
double TimeOnce(const std::function<void()>& action);

// Prints the subject's and the baseline's measure lines; `scale` turns seconds into `unit`
// (1e6 for "us").
void PrintComparison(const std::string& row, const std::string& caseName, const Comparison& comparison,
                     const std::string& unit, double scale);
void PrintFigure(const std::string& row, const std::string& caseName, double value, const std::string& unit);

// "x64" or "x86": the architecture a case ran in, for case names.
const char* ArchitectureName();

// Ends the program with a message and exit code 1 when a set-up step failed.
[[noreturn]] void Fail(const std::string& what);

}  // namespace Bench
