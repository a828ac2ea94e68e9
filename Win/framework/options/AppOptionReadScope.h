// Start-up reads several options in a row. While an AppOptionReadScope exists, the
// registry option store's reads on the thread that made it share one open of the option
// key instead of opening and closing the key for each read; every read still sees the
// value as it is at that moment. Reads on other threads are unaffected. A scope made
// while another one is in place (on any thread) does nothing.
#pragma once

#include "comlib/CRegKey.h"

namespace Cmn {

class AppOptionReadScope {
public:
    // Opens the option key for reading. When it cannot (no key path set yet, no key, no
    // access), reads go on opening the key each time, so that a key created meanwhile is found.
    AppOptionReadScope();
    ~AppOptionReadScope();

    AppOptionReadScope(const AppOptionReadScope&) = delete;
    AppOptionReadScope& operator=(const AppOptionReadScope&) = delete;

    // The key the calling thread's reads share; null unless the thread made the scope in
    // place and its key is open.
    static const CRegKey* SharedKeyForThisThread();

private:
    bool m_sharing = false;
};

}  // namespace Cmn
