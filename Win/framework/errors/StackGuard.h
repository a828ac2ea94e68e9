// The stack room a thread needs to report its own stack overflow. The exception of an
// overflow is dispatched on the few pages left below the guard region, and the guard
// region is used up by it: without more room the report overflows again, and without a
// new guard region the next overflow ends the process unreported.
#pragma once

namespace Util {

// Asks the system to keep room for the overflow's exception filters on the calling thread
// (SetThreadStackGuarantee). A stack too small for it is left as it is.
void ReserveStackForOverflowReports();

// After an overflow has been unwound: makes the lowest accessible pages of the calling
// thread's stack a guard region again, one page plus the thread's guarantee, as they were
// before the overflow used them. Returns false when there is no room for it below the
// current frame, or the pages cannot be changed; a later overflow then ends the process.
bool RearmStackGuard();

}  // namespace Util
