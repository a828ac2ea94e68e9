// A stand-in for the browser, to watch Browser Helper Objects work without it: reads the
// helpers registered under HKEY_LOCAL_MACHINE and opens browser frames on several
// threads, each thread a single-threaded apartment, each frame a WebBrowser object with
// every helper attached. Once all frames are open they are all closed again; at the end
// each helper's module is asked DllCanUnloadNow. One line per step on standard output.
//
//   browser_host [--threads N] [--frames N] [--one-at-a-time] [--rounds N] [--resources]
//
// N frames on each of N threads (2 and 2; frames up to 1000). With --one-at-a-time each
// thread opens and closes its frames one after another instead, all threads starting
// together, so that helpers are created and released on every thread at once. --rounds
// does all that N times over, each round with new threads (up to 1000 rounds); with
// --resources the host prints what it holds (TestSupport::FormatProcessResources) after
// the first round and after the last: "resources after round <n>: <resources>".
//
// Exit code 0 when it ran (whatever the helpers answered), 2 for a bad command line,
// 1 when COM could not be started.
#include "BrowserFrame.h"
#include "HelperModules.h"
#include "HostOutput.h"
#include "RegisteredHelpers.h"

#include "base/AutoCloseHandle.h"
#include "support/processes/ProcessResources.h"
#include "support/processes/TestThread.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace BrowserHost {
namespace {

struct Options {
    int threads = 2;
    int framesPerThread = 2;
    bool oneAtATime = false;
    int rounds = 1;
    bool resources = false;
};

bool ParseCount(const wchar_t* text, long largest, int& count)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (*text == L'\0' || *end != L'\0' || value < 1 || value > largest)
        return false;
    count = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        bool* flag = name == L"--one-at-a-time" ? &options.oneAtATime
                     : name == L"--resources"   ? &options.resources
                                                : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        int* count = name == L"--threads"  ? &options.threads
                     : name == L"--frames" ? &options.framesPerThread
                     : name == L"--rounds" ? &options.rounds
                                           : nullptr;
        const long largest = name == L"--threads" ? 64 : 1000;
        if (!count || i + 1 >= argc || !ParseCount(argv[++i], largest, *count))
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

// What the frame threads share: the main thread lets them go on only after every one of
// them is ready (all frames open, or with --one-at-a-time its apartment made).
class FrameRound {
public:
    explicit FrameRound(int threads)
        : m_waitingForReady(threads),
          m_allReady(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_go(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    FrameRound(const FrameRound&) = delete;
    FrameRound& operator=(const FrameRound&) = delete;

    void ThreadReady()
    {
        if (--m_waitingForReady == 0)
            ::SetEvent(m_allReady.Get());
    }
    void WaitUntilAllReady() const { WaitInApartment(m_allReady.Get()); }
    void Go() { ::SetEvent(m_go.Get()); }
    void WaitForGo() const { WaitInApartment(m_go.Get()); }

private:
    std::atomic<int> m_waitingForReady;
    Util::AutoCloseHandle m_allReady;
    Util::AutoCloseHandle m_go;
};

std::string FrameName(int thread, int frame)
{
    return std::to_string(thread) + "." + std::to_string(frame);
}

void RunFrameThread(int thread, const Options& options, const std::vector<RegisteredHelper>& helpers,
                    HelperModules& modules, FrameRound& round)
{
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
        PrintLine("thread " + std::to_string(thread) + " has no apartment: " + HResultText(result));
        round.ThreadReady();
        return;
    }
    if (options.oneAtATime) {
        round.ThreadReady();
        round.WaitForGo();
        for (int number = 1; number <= options.framesPerThread; ++number) {
            const BrowserFrame frame(FrameName(thread, number), helpers, modules);  // closed at once
        }
    } else {
        std::vector<std::unique_ptr<BrowserFrame>> frames;
        for (int frame = 1; frame <= options.framesPerThread; ++frame)
            frames.push_back(std::make_unique<BrowserFrame>(FrameName(thread, frame), helpers, modules));
        round.ThreadReady();
        round.WaitForGo();
        frames.clear();
    }
    ::CoUninitialize();
}

// Frames on every thread, each thread new; returns once all threads have ended.
void RunRound(const Options& options, const std::vector<RegisteredHelper>& helpers, HelperModules& modules)
{
    FrameRound round(options.threads);
    std::vector<TestSupport::TestThread> threads;
    for (int thread = 1; thread <= options.threads; ++thread)
        threads.emplace_back([&, thread] { RunFrameThread(thread, options, helpers, modules, round); });
    round.WaitUntilAllReady();
    PrintLine(options.oneAtATime ? "all threads ready; each opens and closes its frames one at a time"
                                 : "all frames open; closing them");
    round.Go();
    for (TestSupport::TestThread& thread : threads)
        thread.Join();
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
    for (int number = 1; number <= options.rounds; ++number) {
        RunRound(options, helpers, modules);
        if (options.resources && (number == 1 || number == options.rounds))
            PrintLine("resources after round " + std::to_string(number) + ": " +
                      TestSupport::FormatProcessResources(TestSupport::MeasureProcessResources()));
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
        BrowserHost::PrintLine("usage: browser_host [--threads N] [--frames N] [--one-at-a-time] [--rounds N]"
                               " [--resources]   (threads from 1 to 64, frames and rounds from 1 to 1000)");
        return 2;
    }
    return BrowserHost::Run(options);
}
