// The presenter of error reports.
#include "errors/ExceptionPresenter.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {

// Without a presenter the report is a real message box: caption "<application> - <kind>"
// (no application object here, so the name part is empty), answered here by its OK
// button, which continues.
TEST(ExceptionPresenter, WithoutPresenterAMessageBoxShowsTheReport)
{
    std::atomic<bool> found{false};
    TestSupport::TestThread answerer([&] {
        for (int i = 0; i < 200 && !found; ++i) {
            if (const HWND box = ::FindWindowW(nullptr, L" - WIN32")) {
                found = true;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            ::Sleep(50);
        }
    });
    const int answer = Util::PresentException(L"WIN32", L"report text", nullptr, L"");
    answerer.Join();
    EXPECT_TRUE(found) << "no message box appeared";
    EXPECT_EQ(IDOK, answer);
}

}  // namespace
