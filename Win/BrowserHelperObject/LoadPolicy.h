// Whether the add-on may run in the process that loads it. With the option "NoLoadBHO"
// only the registration tool and the product's own hosts may load it; the Windows shell
// may load it only with "AllowExplorerBHO".
#pragma once

#include <string>

// `hostFileName` is the file name of the host's executable, without folder; the names
// are compared ignoring letter case. Reads the options that can change the answer for
// this host from Cmn::AppOptions (which throws when the option store has not been
// initialised).
bool IsLoadAllowed(const std::wstring& hostFileName);
