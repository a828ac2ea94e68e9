// GoogleTest's customisation point for its platform layer, found on the include path
// before the empty one that GoogleTest ships. The build's thread model has no std::mutex
// or std::condition_variable, on which GoogleTest builds its Notification (the start
// signal of its own threads); this Notification waits on an event instead.
#pragma once

#include <windows.h>

namespace testing {
namespace internal {

class Notification {
public:
    Notification() : m_notified(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { ::CloseHandle(m_notified); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { ::SetEvent(m_notified); }
    void WaitForNotification() { ::WaitForSingleObject(m_notified, INFINITE); }

private:
    HANDLE m_notified;
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
