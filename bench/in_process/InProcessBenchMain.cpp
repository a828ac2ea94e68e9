// The benchmarks that run inside one process: text conversion (row 3), option reads
// (row 5), the guarded call (row 6) and the record of a throw (row 10).
// `in_process_bench [3|5|6|10]...` runs the named rows, all of them without arguments.
#include "GuardedCallBench.h"
#include "OptionReadBench.h"
#include "TextConversionBench.h"
#include "ThrowBench.h"

#include "harness/BenchmarkOptions.h"

#include <cstring>

int main(int argc, char** argv)
{
    const auto wanted = [&](const char* row) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], row) == 0)
                return true;
        }
        return false;
    };
    Bench::UseBenchmarkOptions();
    if (wanted("3"))
        Bench::RunTextConversionBench();
    if (wanted("5"))
        Bench::RunOptionReadBench();
    if (wanted("6"))
        Bench::RunGuardedCallBench();
    if (wanted("10"))
        Bench::RunThrowBench();
    return 0;
}
