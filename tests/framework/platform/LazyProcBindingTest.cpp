#include "base/Exceptions.h"
#include "platform/LazyProcBinding.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/processes/TestThread.h"
#include "support/product_state/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Util::LazyProcBinding;

constexpr wchar_t kMissingModule[] = L"no-such-module-7f3a.dll";

// Keeps its own strings, so a call can be examined after the hook has returned or thrown.
struct HookCall {
    unsigned notification;
    std::wstring moduleName;
    std::string procName;
    DWORD lastError;
};

// The hook is process-wide, so the fixture's recording hook and what it does are too.
enum class HookAction { Throw, ReturnKernel32, ReturnNull };

std::vector<HookCall> s_hookCalls;
HookAction s_hookAction = HookAction::Throw;

HMODULE RecordingHook(unsigned notification, const Util::BindingFailure& details)
{
    // Noted before the action is chosen, so a call that ends in the exception below is counted
    // too.
    s_hookCalls.push_back({notification, details.moduleName, details.procName, details.lastError});
    switch (s_hookAction) {
    case HookAction::ReturnKernel32: return ::GetModuleHandleW(L"kernel32.dll");
    case HookAction::ReturnNull: return nullptr;
    case HookAction::Throw: break;
    }
    // The number tells the tests which step failed: dliFailLoadLib gives "hook 3", dliFailGetProc
    // gives "hook 4".
    throw std::runtime_error("hook " + std::to_string(notification));
}

FARPROC Kernel32Proc(const char* name)
{
    return ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name);
}

class LazyProcBindingTest : public testing::Test {
protected:
    // The statics outlive a test, so each fixture starts them afresh; a test that sets no action
    // gets a throwing hook.
    LazyProcBindingTest()
    {
        s_hookCalls.clear();
        s_hookAction = HookAction::Throw;
        Util::SetDelayLoadFailureHook(&RecordingHook);
    }
    ~LazyProcBindingTest() override { Util::SetDelayLoadFailureHook(nullptr); }
};

TEST_F(LazyProcBindingTest, ModuleFoundByNameIsBoundWithoutTheHook)
{
    LazyProcBinding binding(L"kernel32.dll", "GetCurrentProcessId");
    EXPECT_EQ(Kernel32Proc("GetCurrentProcessId"), binding.Resolve());
    EXPECT_EQ(Kernel32Proc("GetCurrentProcessId"), binding.Resolve());
    EXPECT_TRUE(s_hookCalls.empty());
}

TEST_F(LazyProcBindingTest, ModuleThatCannotBeLoadedIsAskedOfTheHook)
{
    // kernel32 does export the wanted function, so binding can succeed through the substitute
    // although the named module does not exist.
    s_hookAction = HookAction::ReturnKernel32;
    LazyProcBinding binding(kMissingModule, "GetCurrentProcessId");

    EXPECT_EQ(Kernel32Proc("GetCurrentProcessId"), binding.Resolve());
    // An assertion, because the lines below index the first element.
    ASSERT_EQ(1u, s_hookCalls.size());
    EXPECT_EQ(static_cast<unsigned>(dliFailLoadLib), s_hookCalls[0].notification);
    EXPECT_EQ(kMissingModule, s_hookCalls[0].moduleName);
    EXPECT_EQ("GetCurrentProcessId", s_hookCalls[0].procName);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), s_hookCalls[0].lastError);

    // Bound: the hook is not asked again.
    EXPECT_EQ(Kernel32Proc("GetCurrentProcessId"), binding.Resolve());
    EXPECT_EQ(1u, s_hookCalls.size());
}

TEST_F(LazyProcBindingTest, HookExceptionReachesTheCallerAndTheNextCallRetries)
{
    // The action is still Throw here. A failed attempt must not mark the binding as done, so two
    // calls give two notes.
    LazyProcBinding binding(kMissingModule, "GetCurrentProcessId");
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { binding.Resolve(); }, "hook 3"));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { binding.Resolve(); }, "hook 3"));
    EXPECT_EQ(2u, s_hookCalls.size());

    // The same object binds after two failures once the hook supplies a module.
    s_hookAction = HookAction::ReturnKernel32;
    EXPECT_EQ(Kernel32Proc("GetCurrentProcessId"), binding.Resolve());
}

TEST_F(LazyProcBindingTest, MissingEntryPointIsReportedToTheHookOnEveryCall)
{
    // The module is found here, so only the lookup of the name fails, and the hook sees the second
    // kind of notification.
    LazyProcBinding binding(L"kernel32.dll", "NoSuchEntryPoint7f3a");
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { binding.Resolve(); }, "hook 4"));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { binding.Resolve(); }, "hook 4"));
    ASSERT_EQ(2u, s_hookCalls.size());
    EXPECT_EQ(static_cast<unsigned>(dliFailGetProc), s_hookCalls[1].notification);
    EXPECT_EQ("NoSuchEntryPoint7f3a", s_hookCalls[1].procName);
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), s_hookCalls[1].lastError);
}

struct UnansweredCase : TestSupport::NamedRow {
    const wchar_t* moduleName;
    const char* procName;
    bool withHook;
    HookAction action;
    HRESULT expectedCode;
    const char* expectedTextStart;
};

// When no hook takes over, the binding reports the loader's own error.
const UnansweredCase kUnanswered[] = {
    {"LoadWithoutHook", kMissingModule, "GetCurrentProcessId", false, HookAction::Throw,
     HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "Failed to load no-such-module-7f3a.dll\r\nError = 126"},
    {"LoadWithHookReturningNull", kMissingModule, "GetCurrentProcessId", true, HookAction::ReturnNull,
     HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "Failed to load no-such-module-7f3a.dll\r\nError = 126"},
    {"ProcWithoutHook", L"kernel32.dll", "NoSuchEntryPoint7f3a", false, HookAction::Throw,
     HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "Failed to find NoSuchEntryPoint7f3a in kernel32.dll\r\nError = 127"},
    {"ProcWithHookReturning", L"kernel32.dll", "NoSuchEntryPoint7f3a", true, HookAction::ReturnKernel32,
     HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "Failed to find NoSuchEntryPoint7f3a in kernel32.dll\r\nError = 127"},
};

// Inherits the fixture as well, so the hook is installed before each row and removed after it.
class LazyProcBindingUnanswered : public LazyProcBindingTest, public testing::WithParamInterface<UnansweredCase> {};

// In the row ProcWithHookReturning the hook does return a non-null value, kernel32's module
// handle, for a missing entry point; it must not be taken for the procedure's address, and error
// 127 is still expected.
TEST_P(LazyProcBindingUnanswered, ThrowsTheLoadersError)
{
    const UnansweredCase& row = GetParam();
    // The fixture's constructor has already installed the hook, so rows without one have to take
    // it out.
    if (!row.withHook)
        Util::SetDelayLoadFailureHook(nullptr);
    s_hookAction = row.action;
    LazyProcBinding binding(row.moduleName, row.procName);
    EXPECT_TRUE(TestSupport::ThrowsWithTextStart<Util::Win32Exception>([&] { binding.Resolve(); },
                                                                       row.expectedTextStart, row.expectedCode));
}

INSTANTIATE_TEST_SUITE_P(LazyProcBinding, LazyProcBindingUnanswered, testing::ValuesIn(kUnanswered),
                         TestSupport::RowName());

// Threads racing to bind a module that is not loaded yet end with one entry point and
// one load reference: releasing that one unloads the module.
TEST_F(LazyProcBindingTest, ConcurrentBindingKeepsOneLoadOfTheModule)
{
    const std::wstring engine = TestSupport::ReferenceEnginePath(L"current");
    // Were the module loaded already, the last check could not tell a surplus reference from the
    // earlier one.
    ASSERT_EQ(nullptr, ::GetModuleHandleW(engine.c_str()));
    LazyProcBinding binding(engine.c_str(), "InitVantrel2");

    constexpr int kThreads = 8;
    // A starting gate: each thread counts itself down and spins until the count is 0, so all eight
    // call Resolve at nearly the same moment.
    std::atomic<int> waiting{kThreads};
    // Sized before the threads start; each thread writes only its own element, so no lock is
    // needed.
    std::vector<FARPROC> results(kThreads);
    std::vector<TestSupport::TestThread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // `i` is captured by value because the loop goes on changing it; the rest is shared by
        // reference and has to live until the threads are joined.
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) {
            }
            results[i] = binding.Resolve();
        });
    }
    for (TestSupport::TestThread& thread : threads)
        thread.Join();

    // GetModuleHandleW adds no reference, so the FreeLibrary below gives back the one the binding
    // took.
    const HMODULE module = ::GetModuleHandleW(engine.c_str());
    ASSERT_NE(nullptr, module);
    for (FARPROC result : results)
        EXPECT_EQ(::GetProcAddress(module, "InitVantrel2"), result);
    EXPECT_TRUE(s_hookCalls.empty());
    ::FreeLibrary(module);
    // Had two threads each kept a load, the count would only fall from 2 to 1 and the handle would
    // still be found.
    EXPECT_EQ(nullptr, ::GetModuleHandleW(engine.c_str())) << "a second load was kept";
}

}  // namespace
