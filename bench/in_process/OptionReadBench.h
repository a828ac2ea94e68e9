#pragma once

namespace Bench {

// Row option-read: AppOptions::GetBool against the raw open, query and close it wraps.
void RunOptionReadBench();

}  // namespace Bench
