#include "AppOptionReadScope.h"

#include "AppOptionImpl.h"

#include <atomic>

namespace Cmn {

namespace {

// The thread whose scope is in place, 0 when none is (no thread has the ID 0). Only that
// thread touches s_scope and s_sharedKey, so they need no lock.
std::atomic<DWORD> s_sharingThread{0};
const AppOptionReadScope* s_scope = nullptr;
CRegKey s_sharedKey;

bool ThisThreadShares()
{
    return s_sharingThread.load() == ::GetCurrentThreadId();
}

void EndSharing()
{
    s_sharedKey.Close();
    s_scope = nullptr;
    s_sharingThread.store(0);
}

}  // namespace

AppOptionReadScope::AppOptionReadScope()
{
    DWORD noThread = 0;
    if (!s_sharingThread.compare_exchange_strong(noThread, ::GetCurrentThreadId()))
        return;
    s_scope = this;
    AppOptionImpl::OpenForQuery(s_sharedKey);
}

AppOptionReadScope::~AppOptionReadScope()
{
    // After End, another scope may be in place, even on this thread: it is not this one's.
    if (ThisThreadShares() && s_scope == this)
        EndSharing();
}

void AppOptionReadScope::End()
{
    if (ThisThreadShares())
        EndSharing();
}

const CRegKey* AppOptionReadScope::SharedKeyForThisThread()
{
    if (!ThisThreadShares() || s_sharedKey.GetHandle() == nullptr)
        return nullptr;
    return &s_sharedKey;
}

const CRegKey* AppOptionReadScope::ReopenSharedKey()
{
    if (!ThisThreadShares())
        return nullptr;
    s_sharedKey.Close();
    return AppOptionImpl::OpenForQuery(s_sharedKey) ? &s_sharedKey : nullptr;
}

}  // namespace Cmn
