#include "ScopeExit.h"

#include <stdexcept>
#include <utility>

namespace Util {

ScopeExit::ScopeExit(std::function<void()> onExit) : m_scopeExitImpl(std::move(onExit))
{
    if (!m_scopeExitImpl)
        throw std::runtime_error("m_scopeExitImpl");
}

ScopeExit::~ScopeExit()
{
    m_scopeExitImpl();
}

}  // namespace Util
