#pragma once

namespace Bench {

// Row 6: RunProtected around an empty action against a direct call of the same action.
void RunGuardedCallBench();

}  // namespace Bench
