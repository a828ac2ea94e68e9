#pragma once

namespace Bench {

// Row run-protected: RunProtected around an empty action against a direct call of the same action.
void RunGuardedCallBench();

}  // namespace Bench
