#include "BenchHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Bench {

namespace {

double CounterFrequency()
{
    static const double frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return static_cast<double>(value.QuadPart);
    }();
    return frequency;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] * (1 - weight) + sorted[above] * weight;
}

double TimeBatch(const std::function<void()>& action, size_t calls)
{
    const double start = Now();
    for (size_t i = 0; i < calls; ++i)
        action();
    return (Now() - start) / static_cast<double>(calls);
}

Summary Summarize(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Summary summary;
    summary.median = Percentile(values, 0.5);
    summary.p10 = Percentile(values, 0.1);
    summary.p90 = Percentile(values, 0.9);
    summary.samples = values.size();
    return summary;
}

void PrintMeasure(const std::string& row, const std::string& caseName, const std::string& role,
                  const Summary& summary, const std::string& unit, double scale)
{
    std::printf("measure %s %s %s %s %.6g %.6g %.6g %zu\n", row.c_str(), caseName.c_str(), role.c_str(), unit.c_str(),
                summary.median * scale, summary.p10 * scale, summary.p90 * scale, summary.samples);
    std::fflush(stdout);
}

}  // namespace

double Now()
{
    LARGE_INTEGER value;
    ::QueryPerformanceCounter(&value);
    return static_cast<double>(value.QuadPart) / CounterFrequency();
}

Comparison CompareInterleaved(const std::function<void()>& subject, const std::function<void()>& baseline,
                              size_t samples, size_t callsPerSample)
{
    const double subjectWarmUp = TimeBatch(subject, callsPerSample);
    const double baselineWarmUp = TimeBatch(baseline, callsPerSample);
    std::vector<double> subjectTimes;
    std::vector<double> baselineTimes;
    for (size_t i = 0; i < samples; ++i) {
        // Which goes first alternates too, so neither always follows the other's work.
        if (i % 2 == 0) {
            subjectTimes.push_back(TimeBatch(subject, callsPerSample));
            baselineTimes.push_back(TimeBatch(baseline, callsPerSample));
        } else {
            baselineTimes.push_back(TimeBatch(baseline, callsPerSample));
            subjectTimes.push_back(TimeBatch(subject, callsPerSample));
        }
    }
    return {Summarize(subjectTimes), Summarize(baselineTimes), subjectWarmUp, baselineWarmUp};
}

double TimeOnce(const std::function<void()>& action)
{
    return TimeBatch(action, 1);
}

void PrintComparison(const std::string& row, const std::string& caseName, const Comparison& comparison,
                     const std::string& unit, double scale)
{
    PrintMeasure(row, caseName, "subject", comparison.subject, unit, scale);
    PrintMeasure(row, caseName, "baseline", comparison.baseline, unit, scale);
}

void PrintFigure(const std::string& row, const std::string& caseName, double value, const std::string& unit)
{
    std::printf("figure %s %s %.6g %s\n", row.c_str(), caseName.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

const char* ArchitectureName()
{
#ifdef _WIN64
    return "x64";
#else
    return "x86";
#endif
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace Bench
