#pragma once

namespace Bench {

// Row 3: prints one comparison per conversion and kind of input.
void RunTextConversionBench();

}  // namespace Bench
