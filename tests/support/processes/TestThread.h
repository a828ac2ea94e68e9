// A thread for tests, test children and test hosts, on CreateThread: the build's thread
// model has no std::thread. It runs its body once and is joined by Join or, at the
// latest, by its destructor. A body that throws ends the process, as with std::thread.
#pragma once

#include "base/AutoCloseHandle.h"

#include <functional>
#include <memory>

namespace TestSupport {

class TestThread {
public:
    explicit TestThread(std::function<void()> body);
    ~TestThread();

    TestThread(TestThread&&) = default;
    TestThread& operator=(TestThread&&) = delete;

    // Waits for the body to return; joining twice, or a moved-from thread, is harmless.
    void Join();

private:
    struct Running {
        std::function<void()> body;
        Util::AutoCloseHandle thread;
    };
    std::unique_ptr<Running> m_running;
};

}  // namespace TestSupport
