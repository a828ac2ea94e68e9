// The read scope of the option store: reads inside it give what reads outside give, see
// writes made meanwhile, and share the key opened when the scope began, on its own thread
// only.
#include "errors/ExceptionPresenter.h"
#include "options/AppOptionReadScope.h"
#include "options/AppOptions.h"
#include "support/processes/TestThread.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using Cmn::AppOptionReadScope;
using Cmn::AppOptions;
using TestSupport::ScratchRegistryKey;
using TestSupport::TestThread;

const std::wstring kOptionKey = TestSupport::PerProcessName(L"Software\\VantrelTests\\OptionReadScope");
// A second tree that stands in for HKEY_CURRENT_USER while the tests redirect it.
const std::wstring kOtherUser = TestSupport::PerProcessName(L"Software\\VantrelTests\\OptionReadScopeOtherUser");

// Points HKEY_CURRENT_USER of this process at another key while it exists: a read that
// opens the option key now finds the other tree's, one on a key opened before does not.
class RedirectedCurrentUser {
public:
    explicit RedirectedCurrentUser(const std::wstring& path)
    {
        EXPECT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &m_key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, ::RegOverridePredefKey(HKEY_CURRENT_USER, m_key));
    }
    ~RedirectedCurrentUser()
    {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        ::RegCloseKey(m_key);
    }
    RedirectedCurrentUser(const RedirectedCurrentUser&) = delete;
    RedirectedCurrentUser& operator=(const RedirectedCurrentUser&) = delete;

private:
    HKEY m_key = nullptr;
};

std::wstring ReadOnOtherThread(const std::function<std::wstring()>& read)
{
    std::wstring result;
    TestThread([&] { result = read(); }).Join();
    return result;
}

class AppOptionReadScopeTest : public testing::Test {
protected:
    void SetUp() override
    {
        AppOptions::Initialize(kOptionKey);
        m_optionKey.WriteString(L"Text", L"stored");
        m_optionKey.WriteDWORD(L"Flag", 1);
        m_optionKey.WriteString(L"FlagAsText", L"1");
        // The same option in the other user's tree, with another value.
        m_otherOptionKey.WriteString(L"Text", L"other user's");
    }

    static std::wstring ReadText() { return AppOptions::GetString("Text", L"default"); }

    ScratchRegistryKey m_optionKey{HKEY_CURRENT_USER, kOptionKey};
    ScratchRegistryKey m_otherUser{HKEY_CURRENT_USER, kOtherUser};
    ScratchRegistryKey m_otherOptionKey{HKEY_CURRENT_USER, kOtherUser + L"\\" + kOptionKey};
};

TEST_F(AppOptionReadScopeTest, ReadsInsideGiveWhatReadsOutsideGive)
{
    struct Read {
        const char* name;
        std::function<std::wstring()> read;
    };
    const Read reads[] = {
        {"stored string", [] { return AppOptions::GetString("Text", L"default"); }},
        {"missing string", [] { return AppOptions::GetString("Missing", L"default"); }},
        {"stored flag", [] { return std::to_wstring(AppOptions::GetBool("Flag", false)); }},
        {"missing flag", [] { return std::to_wstring(AppOptions::GetBool("Missing", true)); }},
        {"flag stored as text", [] { return std::to_wstring(AppOptions::GetBool("FlagAsText", false)); }},
    };
    for (const Read& read : reads) {
        const std::wstring outside = read.read();
        const AppOptionReadScope scope;
        EXPECT_EQ(outside, read.read()) << read.name;
    }
}

TEST_F(AppOptionReadScopeTest, ReadsInsideSeeValuesWrittenAndDeletedMeanwhile)
{
    const AppOptionReadScope scope;
    AppOptions::SetString("Text", L"written in the scope");
    EXPECT_EQ(L"written in the scope", ReadText());
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kOptionKey.c_str(), L"Text");
    EXPECT_EQ(L"default", ReadText());
}

TEST_F(AppOptionReadScopeTest, KeyCreatedDuringTheScopeIsFound)
{
    // With a subkey named, the tree goes with the key itself.
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, kOptionKey.c_str()));
    const AppOptionReadScope scope;
    EXPECT_EQ(L"default", ReadText());
    AppOptions::SetString("Text", L"created in the scope");
    EXPECT_EQ(L"created in the scope", ReadText());
}

// Another program, or the user in regedit, deletes the option key and makes it again
// during start-up: the key the scope shares is then the deleted one.
TEST_F(AppOptionReadScopeTest, AKeyDeletedAndMadeAgainIsReadAsItIsNow)
{
    const AppOptionReadScope scope;
    EXPECT_EQ(L"stored", ReadText());
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, kOptionKey.c_str()));
    EXPECT_EQ(L"default", ReadText()) << "deleted";
    m_optionKey.WriteString(L"Text", L"made again");
    m_optionKey.WriteDWORD(L"Flag", 0);
    EXPECT_EQ(L"made again", ReadText());
    EXPECT_FALSE(AppOptions::GetBool("Flag", true));
}

// The user may keep an error dialog open for as long as they like: once one is shown, the
// thread's reads open the key themselves, and the ended scope's end leaves a later one alone.
TEST_F(AppOptionReadScopeTest, AReportShownToTheUserEndsTheScope)
{
    Util::SetExceptionPresenterForTesting(
        [](const std::wstring&, const std::wstring&, CWnd*, const std::wstring&) { return 1; });
    std::optional<AppOptionReadScope> startUp;
    startUp.emplace();
    Util::PresentException(L"Error", L"start-up failed", nullptr, L"");
    {
        const RedirectedCurrentUser redirected(kOtherUser);
        EXPECT_EQ(L"other user's", ReadText()) << "read after the dialog";
    }
    const AppOptionReadScope later;
    startUp.reset();
    const RedirectedCurrentUser redirected(kOtherUser);
    EXPECT_EQ(L"stored", ReadText()) << "the later scope still shares its key";
    Util::SetExceptionPresenterForTesting(nullptr);
}

TEST_F(AppOptionReadScopeTest, ReadsOfItsThreadShareTheKeyOpenedWhenItBegan)
{
    const AppOptionReadScope scope;
    const RedirectedCurrentUser redirected(kOtherUser);
    EXPECT_EQ(L"stored", ReadText());
    EXPECT_EQ(L"other user's", ReadOnOtherThread(&ReadText)) << "another thread's read opens the key itself";
}

TEST_F(AppOptionReadScopeTest, ReadsOpenTheKeyAgainOnceItEnds)
{
    {
        const AppOptionReadScope scope;
    }
    const RedirectedCurrentUser redirected(kOtherUser);
    EXPECT_EQ(L"other user's", ReadText());
}

TEST_F(AppOptionReadScopeTest, ScopeMadeWhileAnotherIsInPlaceChangesNothing)
{
    const AppOptionReadScope outer;
    {
        const AppOptionReadScope inner;
    }
    TestThread([] { const AppOptionReadScope onOtherThread; }).Join();
    const RedirectedCurrentUser redirected(kOtherUser);
    EXPECT_EQ(L"stored", ReadText()) << "the outer scope still shares its key";
}

TEST_F(AppOptionReadScopeTest, ScopeOnAnotherThreadLeavesThisThreadsReadsAlone)
{
    HANDLE scopeMade = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mayEnd = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TestThread other([&] {
        const AppOptionReadScope scope;
        ::SetEvent(scopeMade);
        ::WaitForSingleObject(mayEnd, INFINITE);
    });
    ::WaitForSingleObject(scopeMade, INFINITE);
    {
        const RedirectedCurrentUser redirected(kOtherUser);
        EXPECT_EQ(L"other user's", ReadText());
    }
    ::SetEvent(mayEnd);
    other.Join();
    ::CloseHandle(scopeMade);
    ::CloseHandle(mayEnd);
}

}  // namespace
