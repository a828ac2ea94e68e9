#include "AppOptionReadScope.h"

#include "AppOptionImpl.h"

#include <atomic>

namespace Cmn {

namespace {

// The thread whose scope is in place, 0 when none is (no thread has the ID 0). Only that
// thread touches s_sharedKey, so the key itself needs no lock.
std::atomic<DWORD> s_sharingThread{0};
CRegKey s_sharedKey;

}  // namespace

AppOptionReadScope::AppOptionReadScope()
{
    DWORD noThread = 0;
    if (!s_sharingThread.compare_exchange_strong(noThread, ::GetCurrentThreadId()))
        return;
    m_sharing = true;
    AppOptionImpl::OpenForQuery(s_sharedKey);
}

AppOptionReadScope::~AppOptionReadScope()
{
    if (!m_sharing)
        return;
    s_sharedKey.Close();
    s_sharingThread.store(0);
}

const CRegKey* AppOptionReadScope::SharedKeyForThisThread()
{
    if (s_sharingThread.load() != ::GetCurrentThreadId() || s_sharedKey.GetHandle() == nullptr)
        return nullptr;
    return &s_sharedKey;
}

}  // namespace Cmn
