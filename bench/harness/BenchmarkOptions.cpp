#include "BenchmarkOptions.h"

#include "options/AppOptions.h"

namespace Bench {

void UseBenchmarkOptions()
{
    Cmn::AppOptions::Initialize(kBenchmarkOptionsKey);
}

}  // namespace Bench
