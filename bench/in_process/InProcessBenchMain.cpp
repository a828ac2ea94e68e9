// The benchmarks that run inside one process: the rows text-conversion, option-read,
// run-protected (the guarded call) and throw (the record of a throw).
// `in_process_bench [ROW]...` runs the named rows, all of them without arguments.
#include "GuardedCallBench.h"
#include "OptionReadBench.h"
#include "TextConversionBench.h"
#include "ThrowBench.h"

#include "harness/BenchmarkOptions.h"

#include <cstdio>
#include <cstring>

namespace {

struct Row {
    const char* name;
    void (*run)();
};

const Row kRows[] = {
    {"text-conversion", Bench::RunTextConversionBench},
    {"option-read", Bench::RunOptionReadBench},
    {"run-protected", Bench::RunGuardedCallBench},
    {"throw", Bench::RunThrowBench},
};

const Row* FindRow(const char* name)
{
    for (const Row& row : kRows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    // A misspelt row would otherwise run nothing and leave a results table without it.
    for (int i = 1; i < argc; ++i) {
        if (!FindRow(argv[i])) {
            std::fprintf(stderr, "in_process_bench: no row named '%s'; the rows:", argv[i]);
            for (const Row& row : kRows)
                std::fprintf(stderr, " %s", row.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    Bench::UseBenchmarkOptions();
    for (const Row& row : kRows) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc && !wanted; ++i)
            wanted = std::strcmp(argv[i], row.name) == 0;
        if (wanted)
            row.run();
    }
    return 0;
}
