// Start-up reads several options in a row. While an AppOptionReadScope is in place, the
// registry option store's reads on the thread that made it share one open of the option
// key instead of opening and closing the key for each read. Every read still sees the
// value as it is at that moment: a write or a deletion made meanwhile shows at once, and
// a key deleted meanwhile (and perhaps made again) is opened anew. The scope is for reads
// in a row only: it ends at its destructor or, earlier, when its thread calls End, which
// everything that may wait (a dialog, a message box, a network call) does first. Reads on
// other threads are unaffected. A scope made while another one is in place (on any
// thread) does nothing.
#pragma once

#include "comlib/CRegKey.h"

namespace Cmn {

class AppOptionReadScope {
public:
    // Opens the option key for reading. When it cannot (no key path set yet, no key, no
    // access), reads go on opening the key each time, so that a key created meanwhile is found.
    AppOptionReadScope();
    // Ends the scope unless End did.
    ~AppOptionReadScope();

    AppOptionReadScope(const AppOptionReadScope&) = delete;
    AppOptionReadScope& operator=(const AppOptionReadScope&) = delete;

    // Ends the scope the calling thread has in place, if any: its reads open the key each
    // time again. Call it before anything that may wait.
    static void End();

    // The key the calling thread's reads share; null unless the thread has a scope in
    // place and its key is open.
    static const CRegKey* SharedKeyForThisThread();
    // After a read through the shared key failed with ERROR_KEY_DELETED: opens the key
    // again for the scope's later reads; the shared key, or null when there is no key now.
    static const CRegKey* ReopenSharedKey();
};

}  // namespace Cmn
