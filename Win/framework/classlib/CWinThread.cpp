/*
 * Runs a C++ object as the body of a Windows thread. CreateThread starts ThreadEntry, which calls
 * InitInstance on the new thread and then Run or ExitInstance, whose result becomes the thread's
 * exit code. The base Run hands the WM_QUIT code to ExitInstance through m_quitCode.
 */
#include "CWinThread.h"

#include <process.h>

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    // The handle stays held after the thread ends, so one object starts at most one thread; after
    // a failed start it may be tried again.
    if (m_thread.IsValid()) {
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Started suspended, so that the handle and id are stored before an auto-deleting
    // body can end and delete the object.
    unsigned threadId = 0;
    const uintptr_t thread = ::_beginthreadex(security, stackSize, &CWinThread::ThreadEntry, this,
                                              createFlags | CREATE_SUSPENDED, &threadId);
    if (thread == 0) {
        // _beginthreadex reports through errno; the Windows error is what callers read.
        if (::GetLastError() == ERROR_SUCCESS)
            ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    m_thread.Reset(reinterpret_cast<HANDLE>(thread));
    m_threadId = threadId;
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_thread.Get());
    return TRUE;
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    BOOL got;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. Both end the loop, but only WM_QUIT
    // sets the exit code.
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (got == 0)
        m_quitCode = static_cast<int>(msg.wParam);
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return m_quitCode;
}

unsigned __stdcall CWinThread::ThreadEntry(void* parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    const bool started = thread->InitInstance() != FALSE;
    // Copied before the body runs, since the object may be gone once Run or ExitInstance returns.
    const bool autoDelete = thread->m_autoDelete;
    const int exitCode = started ? thread->Run() : thread->ExitInstance();
    if (autoDelete)
        delete thread;
    return static_cast<unsigned>(exitCode);
}
