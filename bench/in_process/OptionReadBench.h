#pragma once

namespace Bench {

// Row 5: AppOptions::GetBool against the raw open, query and close it wraps.
void RunOptionReadBench();

}  // namespace Bench
