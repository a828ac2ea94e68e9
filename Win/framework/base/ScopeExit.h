// Runs one callable when the guard goes out of scope, however the scope is left: the
// clean-up of a step that has no holder of its own (a window hook, a flag).
#pragma once

#include <functional>

namespace Util {

class ScopeExit {
public:
    // Throws std::runtime_error "m_scopeExitImpl" for an empty callable: a guard that
    // would do nothing is a mistake of the caller.
    explicit ScopeExit(std::function<void()> onExit);
    ~ScopeExit();
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> m_scopeExitImpl;
};

}  // namespace Util
