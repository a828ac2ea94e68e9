// Keeps the thread's last-error code intact across code that may change it, so that a
// caller reporting a failure still reads the code of the call that failed.
#pragma once

#include <windows.h>

namespace Util {

class LastErrorPreserver {
public:
    LastErrorPreserver() : m_savedError(::GetLastError()) {}
    ~LastErrorPreserver()
    {
        if (::GetLastError() != m_savedError)
            ::SetLastError(m_savedError);
    }

    LastErrorPreserver(const LastErrorPreserver&) = delete;
    LastErrorPreserver& operator=(const LastErrorPreserver&) = delete;

private:
    DWORD m_savedError;
};

}  // namespace Util
