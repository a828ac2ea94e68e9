// Runs a function on a thread of its own while the calling thread waits: for exception
// filters that must not use the failing thread's stack, which after a stack overflow has
// only a few pages left.
#pragma once

#include <windows.h>

namespace Util {

// Runs work(context) on a new thread and returns true when it has finished. Returns false,
// without running it, when no thread could be made or the thread did not start within a
// few seconds: a new thread cannot start while the calling thread holds the loader lock
// (a fault inside a DLL entry point). Inside this module's own entry point it starts no
// thread at all: a module whose start-up fails is unmapped before the thread could run.
// The work must not throw.
bool CallOnHelperThread(void (*work)(void*), void* context);

enum class HelperCallOutcome {
    kDone,          // the work has finished
    kNotRun,        // no thread, or it did not start in time: the work never runs
    kStillRunning,  // the time limit passed while the work ran; it goes on
};

// As CallOnHelperThread, but waits for the work at most `finishTimeLimitMs` (INFINITE: as
// long as it runs), counted from the call. Since the work may outlive the wait, the
// context belongs to the call: release(context) runs once, on whichever thread lets go of
// it last, after the work or when it never runs (also when this returns kNotRun at once).
HelperCallOutcome CallOnHelperThreadWithin(void (*work)(void*), void* context, void (*release)(void*),
                                           DWORD finishTimeLimitMs);

}  // namespace Util
