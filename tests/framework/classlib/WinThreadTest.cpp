/*
 * Runs CWinThread objects on real threads and checks who deletes the object, which method gives
 * the exit code and that a second start is refused. The threads report through events and exit
 * codes, and the waits have a limit, so a hanging thread fails its test. An object without
 * auto-delete must outlive its thread, which is why the tests wait for the thread handle before
 * they return.
 */
#include "classlib/CWinThread.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Signals its events, so that the test sees the body run and the object go.
class SignallingThread : public CWinThread {
public:
    // The handles belong to the caller and are not closed here; startUp decides whether
    // InitInstance lets the thread go on to Run.
    SignallingThread(HANDLE ran, HANDLE destroyed, BOOL startUp = TRUE)
        : m_ran(ran), m_destroyed(destroyed), m_startUp(startUp)
    {
    }
    ~SignallingThread() override { ::SetEvent(m_destroyed); }

    BOOL InitInstance() override { return m_startUp; }
    int Run() override
    {
        ::SetEvent(m_ran);
        // Differs from the 23 of ExitInstance, so the exit code tells which of the two ended the
        // thread.
        return 17;
    }
    int ExitInstance() override { return 23; }

private:
    HANDLE m_ran;
    HANDLE m_destroyed;
    BOOL m_startUp;
};

class WinThread : public testing::Test {
protected:
    ~WinThread() override
    {
        ::CloseHandle(m_ran);
        ::CloseHandle(m_destroyed);
    }
    // A timeout of 0 asks for the present state without waiting, for checks that something has not
    // happened.
    bool Signalled(HANDLE event, DWORD timeoutMs = 10000)
    {
        return ::WaitForSingleObject(event, timeoutMs) == WAIT_OBJECT_0;
    }

    // Manual-reset events stay set after a wait, so a test can ask more than once.
    HANDLE m_ran = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_destroyed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// Gives STILL_ACTIVE (259) if the thread does not end within ten seconds, a value that no test
// here expects.
DWORD WaitForExitCode(HANDLE thread)
{
    DWORD code = 0;
    if (::WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    ::GetExitCodeThread(thread, &code);
    return code;
}

TEST_F(WinThread, AutoDeleteDeletesTheObjectAfterRun)
{
    // The object deletes itself, so the pointer must not be used once the thread has started.
    auto* thread = new SignallingThread(m_ran, m_destroyed);
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_TRUE(Signalled(m_ran));
    // This wait also keeps the fixture from closing the event before the destructor has set it.
    EXPECT_TRUE(Signalled(m_destroyed));
}

TEST_F(WinThread, WithoutAutoDeleteTheObjectStaysAndRunGivesTheExitCode)
{
    SignallingThread thread(m_ran, m_destroyed);
    thread.SetAutoDelete(false);
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_EQ(17u, WaitForExitCode(thread.GetThreadHandle()));
    EXPECT_FALSE(Signalled(m_destroyed, 0));
}

TEST_F(WinThread, FailedInitInstanceRunsExitInstanceInsteadOfRun)
{
    SignallingThread thread(m_ran, m_destroyed, FALSE);
    thread.SetAutoDelete(false);
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_EQ(23u, WaitForExitCode(thread.GetThreadHandle()));
    EXPECT_FALSE(Signalled(m_ran, 0));
}

TEST_F(WinThread, StartingTwiceIsRefused)
{
    SignallingThread thread(m_ran, m_destroyed);
    thread.SetAutoDelete(false);
    // A suspended thread cannot have ended yet, so the second call surely meets a started one.
    ASSERT_TRUE(thread.CreateThread(CREATE_SUSPENDED));
    EXPECT_FALSE(thread.CreateThread());
    thread.ResumeThread();
    EXPECT_EQ(17u, WaitForExitCode(thread.GetThreadHandle()));
}

// Owned through shared pointers like a worker whose body holds the last reference.
class SelfOwnedThread : public CWinThread {
public:
    // The shared pointers delete the object; with auto-delete on it would be deleted twice.
    explicit SelfOwnedThread(HANDLE destroyed) : m_destroyed(destroyed) { SetAutoDelete(false); }
    ~SelfOwnedThread() override { ::SetEvent(m_destroyed); }

    BOOL InitInstance() override { return TRUE; }
    int Run() override
    {
        // Moving the member into a local ends the object's reference to itself. If the test has
        // dropped its own by then, the object is destroyed as Run returns, so nothing that follows
        // on this thread may touch it.
        std::shared_ptr<SelfOwnedThread> self = std::move(m_self);
        return 0;
    }

    // Set by the test before the start; this cycle keeps the object alive until Run takes the
    // pointer out.
    std::shared_ptr<SelfOwnedThread> m_self;

private:
    HANDLE m_destroyed;
};

TEST_F(WinThread, RunMayDropTheLastReferenceToItsObject)
{
    auto thread = std::make_shared<SelfOwnedThread>(m_destroyed);
    thread->m_self = thread;
    ASSERT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
    HANDLE handle = nullptr;
    // The object may be gone before the wait, and its thread handle with it, so the test waits on
    // a handle of its own. It is copied while the thread is still suspended.
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->GetThreadHandle(), ::GetCurrentProcess(), &handle, 0,
                                  FALSE, DUPLICATE_SAME_ACCESS));
    thread->ResumeThread();
    // Either this reset or the end of Run may drop the last reference; once the thread has ended,
    // both have happened.
    thread.reset();
    EXPECT_EQ(0u, WaitForExitCode(handle));
    EXPECT_TRUE(Signalled(m_destroyed, 0));
    ::CloseHandle(handle);
}

// Leaves Run to the base class, whose message loop is under test.
class LoopThread : public CWinThread {
public:
    BOOL InitInstance() override { return TRUE; }
};

TEST(WinThreadLoop, BaseRunDispatchesUntilQuitAndEndsWithItsCode)
{
    LoopThread thread;
    thread.SetAutoDelete(false);
    ASSERT_TRUE(thread.CreateThread());
    // The thread has a message queue once it waits in its loop.
    for (int attempt = 0; attempt < 200 && !::PostThreadMessageW(thread.GetThreadId(), WM_QUIT, 4, 0); ++attempt)
        ::Sleep(10);
    // The 4 is the wParam of WM_QUIT, which becomes the exit code. Posting fails until the thread
    // has a queue, so it is tried up to 200 times, 10 ms apart.
    EXPECT_EQ(4u, WaitForExitCode(thread.GetThreadHandle()));
}

}  // namespace
