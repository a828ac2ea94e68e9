#include "TestThread.h"

#include "base/Exceptions.h"

#include <windows.h>

#include <exception>
#include <utility>

namespace TestSupport {

namespace {

DWORD WINAPI RunBody(void* parameter)
{
    try {
        (*static_cast<std::function<void()>*>(parameter))();
    } catch (...) {
        std::terminate();
    }
    return 0;
}

}  // namespace

TestThread::TestThread(std::function<void()> body) : m_running(new Running{std::move(body), {}})
{
    m_running->thread.Reset(::CreateThread(nullptr, 0, RunBody, &m_running->body, 0, nullptr));
    if (!m_running->thread.IsValid())
        throw Util::Win32Exception(L"CreateThread", ::GetLastError());
}

TestThread::~TestThread()
{
    Join();
}

void TestThread::Join()
{
    if (!m_running || !m_running->thread.IsValid())
        return;
    ::WaitForSingleObject(m_running->thread.Get(), INFINITE);
    m_running->thread.Reset();
}

}  // namespace TestSupport
