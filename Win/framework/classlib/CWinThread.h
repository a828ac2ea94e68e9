// A thread whose body is a C++ object: CreateThread starts it, the new thread runs
// InitInstance and then Run (or ExitInstance when InitInstance says FALSE). With
// auto-delete on (the default) the thread deletes the object when the body ends.
#pragma once

#include "base/AutoCloseHandle.h"

#include <windows.h>

class CWinThread {
public:
    CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Closes the thread handle; the thread itself is not stopped.
    virtual ~CWinThread() = default;

    // Starts the thread (flags as for the Windows call: 0 runs it at once,
    // CREATE_SUSPENDED leaves it for ResumeThread). FALSE when it cannot be started
    // (GetLastError tells why) or was started before.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread() { return ::ResumeThread(m_thread.Get()); }

    // Runs first on the new thread. Base: FALSE.
    virtual BOOL InitInstance();
    // The thread body; its result is the thread's exit code. Base: dispatches messages
    // until WM_QUIT, then returns ExitInstance().
    virtual int Run();
    // Base: the code of the WM_QUIT that ended Run, else 0.
    virtual int ExitInstance();

    // Decides whether the object is deleted when the body ends; read on the new thread
    // after InitInstance. With auto-delete off, nothing touches the object after Run
    // or ExitInstance returned, so the body may drop the last reference to it.
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    bool GetAutoDelete() const { return m_autoDelete; }

    HANDLE GetThreadHandle() const { return m_thread.Get(); }
    DWORD GetThreadId() const { return m_threadId; }

private:
    static unsigned __stdcall ThreadEntry(void* parameter);

    bool m_autoDelete = true;
    Util::AutoCloseHandle m_thread;
    DWORD m_threadId = 0;
    int m_quitCode = 0;
};
