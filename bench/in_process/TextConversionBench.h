#pragma once

namespace Bench {

// Row text-conversion: prints one comparison per conversion and kind of input.
void RunTextConversionBench();

}  // namespace Bench
