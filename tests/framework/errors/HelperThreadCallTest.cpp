// A call on a helper thread with a time limit: the caller stops waiting at the limit while
// the work goes on, and the context is released once, after the work, by whichever side
// lets go of it last.
#include "errors/HelperThreadCall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {

struct Work {
    HANDLE mayFinish = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> finished{false};
    std::atomic<int> releases{0};

    ~Work()
    {
        ::CloseHandle(mayFinish);
        ::CloseHandle(released);
    }
};

void WaitThenFinish(void* context)
{
    auto* work = static_cast<Work*>(context);
    ::WaitForSingleObject(work->mayFinish, INFINITE);
    work->finished = true;
}

void Release(void* context)
{
    auto* work = static_cast<Work*>(context);
    EXPECT_TRUE(work->finished) << "released before the work was done";
    ++work->releases;
    ::SetEvent(work->released);
}

TEST(HelperThreadCall, WorkDoneInTimeIsDoneAndItsContextReleasedOnce)
{
    Work work;
    ::SetEvent(work.mayFinish);

    EXPECT_EQ(Util::HelperCallOutcome::kDone,
              Util::CallOnHelperThreadWithin(WaitThenFinish, &work, Release, INFINITE));

    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(work.released, 10000));
    EXPECT_EQ(1, work.releases);
}

TEST(HelperThreadCall, WorkPastTheLimitGoesOnAndReleasesItsContextWhenDone)
{
    Work work;

    EXPECT_EQ(Util::HelperCallOutcome::kStillRunning,
              Util::CallOnHelperThreadWithin(WaitThenFinish, &work, Release, 2000));
    EXPECT_FALSE(work.finished);
    EXPECT_EQ(0, work.releases) << "the work still uses it";

    ::SetEvent(work.mayFinish);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(work.released, 10000));
    EXPECT_EQ(1, work.releases);
}

}  // namespace
