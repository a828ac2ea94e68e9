// The terminate handler of guarded calls: std::terminate inside a guarded call is reported
// with that call's context, as an error of the call would be.
#pragma once

namespace Util {

struct TerminateGuard;

// Installed by guarded calls while they run: reports std::terminate with the context of
// the thread's outermost guarded call.
void TerminateHandler();

// Publishes a guarded call's record and holds the terminate handler for the call's
// lifetime, unless an outer guarded call on this thread already published its own, the
// option InstallTerminateHandler is off or there is no thread-local slot.
class TerminateHandlerScope {
public:
    explicit TerminateHandlerScope(TerminateGuard& guard);
    ~TerminateHandlerScope() { Leave(); }

    // Also called when an exception taken outside the guarded call unwinds it, which skips
    // the destructor; later calls on the thread must not find this frame's record.
    void Leave();

    TerminateHandlerScope(const TerminateHandlerScope&) = delete;
    TerminateHandlerScope& operator=(const TerminateHandlerScope&) = delete;

private:
    TerminateGuard& m_guard;
};

}  // namespace Util
