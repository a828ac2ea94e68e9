// A stand-in for the browser, to watch Browser Helper Objects work without it: reads the
// helpers registered under HKEY_LOCAL_MACHINE and opens browser frames on several
// threads, each thread a single-threaded apartment, each frame a WebBrowser object with
// every helper attached. Once all frames are open they are all closed again; at the end
// each helper's module is asked DllCanUnloadNow. One line per step on standard output.
//
//   browser_host [--threads N] [--frames N]     (N frames on each of N threads; 2 and 2)
//
// Exit code 0 when it ran (whatever the helpers answered), 2 for a bad command line,
// 1 when COM could not be started.
#include "BrowserFrame.h"
#include "HelperModules.h"
#include "HostOutput.h"
#include "RegisteredHelpers.h"
#include "base/AutoCloseHandle.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace BrowserHost {
namespace {

struct Options {
    int threads = 2;
    int framesPerThread = 2;
};

bool ParseCount(const wchar_t* text, int& count)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (*text == L'\0' || *end != L'\0' || value < 1 || value > 64)
        return false;
    count = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; i += 2) {
        const std::wstring name = argv[i];
        int* count = name == L"--threads" ? &options.threads : name == L"--frames" ? &options.framesPerThread : nullptr;
        if (!count || i + 1 >= argc || !ParseCount(argv[i + 1], *count))
            return false;
    }
    return true;
}

// Waits in the way a single-threaded apartment must: dispatching its messages meanwhile.
void WaitInApartment(HANDLE event)
{
    DWORD index = 0;
    ::CoWaitForMultipleHandles(0, INFINITE, 1, &event, &index);
}

// What the frame threads share: all frames are closed only after every thread has
// opened its own, so that all of them are open at one time.
class FrameRound {
public:
    explicit FrameRound(int threads)
        : m_waitingToOpen(threads),
          m_allOpen(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_close(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    FrameRound(const FrameRound&) = delete;
    FrameRound& operator=(const FrameRound&) = delete;

    void ThreadOpened()
    {
        if (--m_waitingToOpen == 0)
            ::SetEvent(m_allOpen.Get());
    }
    void WaitUntilAllOpen() const { WaitInApartment(m_allOpen.Get()); }
    void CloseAll() { ::SetEvent(m_close.Get()); }
    void WaitForClose() const { WaitInApartment(m_close.Get()); }

private:
    std::atomic<int> m_waitingToOpen;
    Util::AutoCloseHandle m_allOpen;
    Util::AutoCloseHandle m_close;
};

void RunFrameThread(int thread, int frameCount, const std::vector<RegisteredHelper>& helpers,
                    HelperModules& modules, FrameRound& round)
{
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
        PrintLine("thread " + std::to_string(thread) + " has no apartment: " + HResultText(result));
        round.ThreadOpened();
        return;
    }
    {
        std::vector<std::unique_ptr<BrowserFrame>> frames;
        for (int frame = 1; frame <= frameCount; ++frame)
            frames.push_back(std::make_unique<BrowserFrame>(std::to_string(thread) + "." + std::to_string(frame),
                                                            helpers, modules));
        round.ThreadOpened();
        round.WaitForClose();
        for (auto& frame : frames)
            frame.reset();
    }
    ::CoUninitialize();
}

int Run(const Options& options)
{
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
        PrintLine("no apartment: " + HResultText(result));
        return 1;
    }
    const std::vector<RegisteredHelper> helpers = ReadRegisteredHelpers();
    PrintLine(std::to_string(helpers.size()) + " registered helper(s)");
    for (const RegisteredHelper& helper : helpers)
        PrintLine("helper " + helper.name);

    HelperModules modules;
    {
        FrameRound round(options.threads);
        std::vector<std::thread> threads;
        for (int thread = 1; thread <= options.threads; ++thread)
            threads.emplace_back(RunFrameThread, thread, options.framesPerThread, std::cref(helpers),
                                 std::ref(modules), std::ref(round));
        round.WaitUntilAllOpen();
        PrintLine("all frames open; closing them");
        round.CloseAll();
        for (std::thread& thread : threads)
            thread.join();
    }
    modules.AskCanUnloadNowAndRelease();
    ::CoUninitialize();
    return 0;
}

}  // namespace
}  // namespace BrowserHost

int wmain(int argc, wchar_t** argv)
{
    BrowserHost::Options options;
    if (!BrowserHost::ParseOptions(argc, argv, options)) {
        BrowserHost::PrintLine("usage: browser_host [--threads N] [--frames N]   (N from 1 to 64)");
        return 2;
    }
    return BrowserHost::Run(options);
}
