// The add-on object against the reference engine, which lies next to this program and is
// bound by name. Every call the engine receives is read back from its journal.
#include "BrowserHelperObject.h"
#include "FakeSite.h"

#include "comlib/ComModule.h"
#include "comlib/CreateComObject.h"
#include "support/checks/NamedRow.h"
#include "support/product_state/EngineJournalFormat.h"
#include "support/product_state/ReferenceEngine.h"
#include "support/registry_and_files/TestName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <objsafe.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::FailingEngine;

// Builds the journal line expected for one attach, so a test compares whole calls as text: which
// pointer the engine got, the cookie it was handed and the cookie it left behind. The pointer's
// value is part of the line, so a call made with the wrong browser fails as surely as a missing
// one.
std::string Attach(const FakeSite& browser, long cookieBefore, long cookieAfter)
{
    // The cast to IUnknown comes before the cast to a number because a base class may start at
    // another address than the object that contains it.
    return EngineJournalFormat::InitVantrelLine(
        {true, reinterpret_cast<UINT_PTR>(static_cast<const IUnknown*>(&browser)), cookieBefore, cookieAfter});
}

// Differs from Attach only in the leading false. With the cookie fixed at 7, a detach after an
// attach reads 7 before and 7 after.
std::string Detach(const FakeSite& browser, long cookieBefore, long cookieAfter)
{
    return EngineJournalFormat::InitVantrelLine(
        {false, reinterpret_cast<UINT_PTR>(static_cast<const IUnknown*>(&browser)), cookieBefore, cookieAfter});
}

// The pointer returned carries one reference, which the caller must release.
IObjectWithSite* CreateObject()
{
    IObjectWithSite* object = nullptr;
    ComLib::CreateComObject<BrowserHelperObject>(nullptr, IID_IObjectWithSite, reinterpret_cast<void**>(&object));
    return object;
}

// Gives each test a journal, a fresh object and a browser. The object is a raw pointer, so nothing
// releases it when the fixture is destroyed; TearDown has to do it while m_browser still exists.
class BrowserHelperObjectTest : public testing::Test {
protected:
    // The body runs after the member initialisers, so the object already exists when the cookie is
    // set. That is early enough, since the value counts at the time of an engine call: tests that
    // switch it to 0 do so before SetSite.
    BrowserHelperObjectTest() : m_journal(TestSupport::CurrentTestFileName(L"bho"))
    {
        // A fixed cookie keeps the journal the same however many tests ran before.
        SetEngineCookie(L"7");
    }

    // Whatever the test did, the object gives back every browser reference it took.
    void TearDown() override
    {
        // Null here means that the test has already made the final release itself.
        if (m_object)
            ReleaseObject();
        // The one reference left is the count the fake starts with.
        EXPECT_EQ(1, m_browser.RefCount()) << "browser references out of balance";
    }

    // A null value removes the variable from the process, so that later tests do not inherit this
    // cookie.
    ~BrowserHelperObjectTest() override { SetEngineCookie(nullptr); }

    static void SetEngineCookie(const wchar_t* value) { ::SetEnvironmentVariableW(L"VANTREL_ENGINE_COOKIE", value); }

    // The engine calls only, without the engine's load and unload.
    std::vector<std::string> EngineCalls() const
    {
        // Journal order is kept, so ElementsAre checks the sequence of the calls as well as their
        // content.
        std::vector<std::string> calls;
        for (const std::string& line : m_journal.Lines())
            if (EngineJournalFormat::ParseInitVantrelLine(line))
                calls.push_back(line);
        return calls;
    }

    // Makes the final release within the test, where its effects can still be checked; clearing
    // the pointer keeps TearDown from releasing a second time.
    void ReleaseObject()
    {
        m_object->Release();
        m_object = nullptr;
    }

    // Members are initialised in the order they are declared: the journal comes before the object
    // whose calls it records.
    TestSupport::EngineJournal m_journal;
    IObjectWithSite* m_object = CreateObject();
    // Built without arguments, the fake serves as site and browser in one, so one count covers the
    // references taken through either role.
    FakeSite m_browser;
};

// The first call hands in cookie 0 and gets 7 back; the second hands in that 7. The browser is
// asked for only once, because the site has not changed.
TEST_F(BrowserHelperObjectTest, SameBrowserTwiceAttachesTwiceAndQueriesOnce)
{
    EXPECT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(S_OK, m_object->SetSite(&m_browser));

    EXPECT_EQ(1, m_browser.WebBrowserQueries());
    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Attach(m_browser, 7, 7)));
}

TEST_F(BrowserHelperObjectTest, SetSiteNullDetachesAndReleasesTheBrowser)
{
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(S_OK, m_object->SetSite(nullptr));

    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Detach(m_browser, 7, 7)));
    EXPECT_EQ(1, m_browser.RefCount());
    // The cookie was reset: the next attach starts from 0 again.
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(Attach(m_browser, 0, 7), EngineCalls().back());
}

// SetSite(nullptr) detaches because a browser is held, whatever the cookie. The final release, by
// contrast, goes by the cookie.
TEST_F(BrowserHelperObjectTest, SetSiteNullDetachesEvenWhenTheEngineLeftNoCookie)
{
    SetEngineCookie(L"0");
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(S_OK, m_object->SetSite(nullptr));

    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 0), Detach(m_browser, 0, 0)));
}

TEST_F(BrowserHelperObjectTest, SetSiteNullOnAFreshObjectCallsNothing)
{
    EXPECT_EQ(S_OK, m_object->SetSite(nullptr));
    EXPECT_THAT(EngineCalls(), IsEmpty());
}

TEST_F(BrowserHelperObjectTest, FinalReleaseDetachesWhenTheEngineLeftACookie)
{
    // Counted while the fixture's object is alive, hence the expected drop by one after its
    // release.
    const LONG locksWithObject = ComLib::GetModule().GetLockCount();
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    ReleaseObject();

    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Detach(m_browser, 7, 7)));
    EXPECT_EQ(1, m_browser.RefCount()) << "browser and site must both be released";
    EXPECT_EQ(locksWithObject - 1, ComLib::GetModule().GetLockCount());
}

// With cookie 0 the detach call is skipped, yet the references to browser and site must still be
// given back.
TEST_F(BrowserHelperObjectTest, FinalReleaseWithoutCookieMakesNoDetachCall)
{
    SetEngineCookie(L"0");
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    ReleaseObject();

    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 0)));
    EXPECT_EQ(1, m_browser.RefCount());
}

TEST_F(BrowserHelperObjectTest, SiteWithoutBrowserIsStoredWithoutEngineCall)
{
    FakeSite siteWithoutBrowser(nullptr);
    EXPECT_EQ(S_OK, m_object->SetSite(&siteWithoutBrowser));

    EXPECT_THAT(EngineCalls(), IsEmpty());
    IUnknown* stored = nullptr;
    ASSERT_EQ(S_OK, m_object->GetSite(IID_IUnknown, reinterpret_cast<void**>(&stored)));
    EXPECT_EQ(&siteWithoutBrowser, stored);
    // Gives back the reference that GetSite added; otherwise the count checked below would be 2.
    stored->Release();
    // The site is a local that is gone before TearDown runs, so the object must let go of it here.
    ReleaseObject();
    EXPECT_EQ(1, siteWithoutBrowser.RefCount());
}

TEST_F(BrowserHelperObjectTest, SiteWithoutBrowserDropsTheBrowserWithoutDetachAndKeepsTheCookie)
{
    FakeSite siteWithoutBrowser(nullptr);
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(S_OK, m_object->SetSite(&siteWithoutBrowser));
    EXPECT_EQ(1, m_browser.RefCount());

    // The kept cookie shows in the next attach.
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    // Two attaches and no detach between them: losing the browser this way tells the engine
    // nothing, and the second attach starts from 7, not 0.
    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Attach(m_browser, 7, 7)));
}

TEST_F(BrowserHelperObjectTest, NewSiteReplacesTheBrowser)
{
    // Browsers and sites are separate objects here, so that a leaked reference shows on the one it
    // belongs to.
    FakeSite firstBrowser, secondBrowser;
    FakeSite firstSite(&firstBrowser), secondSite(&secondBrowser);
    ASSERT_EQ(S_OK, m_object->SetSite(&firstSite));
    ASSERT_EQ(S_OK, m_object->SetSite(&secondSite));

    EXPECT_EQ(1, firstBrowser.RefCount());
    EXPECT_EQ(1, firstSite.RefCount());
    // The first browser gets no detach; the cookie it left is handed on with the second.
    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(firstBrowser, 0, 7), Attach(secondBrowser, 7, 7)));
    ReleaseObject();
    EXPECT_EQ(1, secondBrowser.RefCount());
    EXPECT_EQ(1, secondSite.RefCount());
}

TEST_F(BrowserHelperObjectTest, EngineExceptionOnAttachIsEFailAndKeepsSiteAndBrowser)
{
    {
        // The engine fails only while this object lives, so the calls after the block reach a
        // working engine again.
        const FailingEngine failing;
        EXPECT_EQ(E_FAIL, m_object->SetSite(&m_browser));
    }
    IUnknown* stored = nullptr;
    ASSERT_EQ(S_OK, m_object->GetSite(IID_IUnknown, reinterpret_cast<void**>(&stored)));
    EXPECT_EQ(&m_browser, stored);
    stored->Release();
    // The browser was kept: the same site again is not asked for it a second time.
    EXPECT_EQ(S_OK, m_object->SetSite(&m_browser));
    // Still 1 after two SetSite calls, the failed one included.
    EXPECT_EQ(1, m_browser.WebBrowserQueries());
    // The failure was the engine's own: it had stored its cookie before it threw.
    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Attach(m_browser, 7, 7)));
}

TEST_F(BrowserHelperObjectTest, EngineExceptionOnSetSiteNullKeepsBrowserAndCookieForTheFinalRelease)
{
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    {
        const FailingEngine failing;
        EXPECT_EQ(E_FAIL, m_object->SetSite(nullptr));
    }
    // The site was withdrawn before the engine failed.
    void* stored = &m_browser;
    EXPECT_EQ(E_FAIL, m_object->GetSite(IID_IUnknown, &stored));
    EXPECT_EQ(nullptr, stored);
    // Browser and cookie were kept, so the final release detaches once more.
    ReleaseObject();
    // The second detach again starts from 7, which shows that the failed one did not reset the
    // cookie.
    EXPECT_THAT(EngineCalls(),
                ElementsAre(Attach(m_browser, 0, 7), Detach(m_browser, 7, 7), Detach(m_browser, 7, 7)));
}

TEST_F(BrowserHelperObjectTest, EngineExceptionOnFinalDetachStillReleasesEverything)
{
    const LONG locksWithObject = ComLib::GetModule().GetLockCount();
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    {
        const FailingEngine failing;
        // The release happens inside the failing scope: the engine's exception must neither escape
        // from Release nor cut the clean-up short.
        ReleaseObject();
    }
    EXPECT_THAT(EngineCalls(), ElementsAre(Attach(m_browser, 0, 7), Detach(m_browser, 7, 7)));
    EXPECT_EQ(1, m_browser.RefCount());
    EXPECT_EQ(locksWithObject - 1, ComLib::GetModule().GetLockCount());
}

TEST_F(BrowserHelperObjectTest, GetSiteWithoutSiteFailsAndNullsTheResult)
{
    void* stored = &m_browser;
    EXPECT_EQ(E_FAIL, m_object->GetSite(IID_IUnknown, &stored));
    EXPECT_EQ(nullptr, stored);
}

TEST_F(BrowserHelperObjectTest, GetSiteAnswersWithTheSitesQueryInterface)
{
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    void* stored = &m_browser;
    // The refusal is the site's own answer, passed on; compare E_FAIL, which GetSite returns when
    // there is no site at all.
    EXPECT_EQ(E_NOINTERFACE, m_object->GetSite(IID_IDispatch, &stored));
    EXPECT_EQ(nullptr, stored);
    ASSERT_EQ(S_OK, m_object->GetSite(IID_IWebBrowser2, &stored));
    EXPECT_EQ(static_cast<IUnknown*>(&m_browser), stored);
    // Drops the reference that the successful GetSite took; stored is a void pointer, so the
    // release goes through the fake itself.
    m_browser.Release();
}

TEST_F(BrowserHelperObjectTest, NullOutPointerIsRefusedWithEPointer)
{
    EXPECT_EQ(E_POINTER, m_object->GetSite(IID_IUnknown, nullptr)) << "without a site";
    EXPECT_EQ(E_POINTER, m_object->QueryInterface(IID_IUnknown, nullptr));
    ASSERT_EQ(S_OK, m_object->SetSite(&m_browser));
    EXPECT_EQ(E_POINTER, m_object->GetSite(IID_IUnknown, nullptr)) << "with a site";
}

TEST_F(BrowserHelperObjectTest, LivesUnderOneModuleLock)
{
    // Already includes the lock of the fixture's object, so only differences from this value are
    // checked.
    const LONG before = ComLib::GetModule().GetLockCount();
    IObjectWithSite* second = CreateObject();
    EXPECT_EQ(before + 1, ComLib::GetModule().GetLockCount());
    second->AddRef();
    // AddRef made the count 2, so this release leaves 1 and the module lock stays where it was.
    EXPECT_EQ(1u, second->Release()) << "references are counted, not the lock";
    EXPECT_EQ(before + 1, ComLib::GetModule().GetLockCount());
    EXPECT_EQ(0u, second->Release());
    EXPECT_EQ(before, ComLib::GetModule().GetLockCount());
}

struct InterfaceCase : TestSupport::NamedRow {
    IID iid;
    bool answered;
};

const InterfaceCase kInterfaces[] = {
    {"IUnknown", IID_IUnknown, true},          {"IObjectWithSite", IID_IObjectWithSite, true},
    {"IDispatch", IID_IDispatch, false},       {"IClassFactory", IID_IClassFactory, false},
    {"IWebBrowser2", IID_IWebBrowser2, false}, {"IObjectSafety", IID_IObjectSafety, false},
};

class BrowserHelperObjectInterfaces : public testing::TestWithParam<InterfaceCase> {};

TEST_P(BrowserHelperObjectInterfaces, AnswersOnlyItsTwoInterfacesWithOnePointer)
{
    IObjectWithSite* object = CreateObject();
    void* answer = object;  // anything but null, to see it cleared
    const HRESULT result = object->QueryInterface(GetParam().iid, &answer);
    if (GetParam().answered) {
        EXPECT_EQ(S_OK, result);
        // Both interfaces must come back as the same address, the one CreateObject returned.
        EXPECT_EQ(object, answer);
        EXPECT_EQ(1u, object->Release()) << "the answer holds its own reference";
    } else {
        EXPECT_EQ(E_NOINTERFACE, result);
        EXPECT_EQ(nullptr, answer);
    }
    // Reaches 0 in both branches: an answered query has had its extra reference released above,
    // and a refused one must not have added any.
    EXPECT_EQ(0u, object->Release());
}

INSTANTIATE_TEST_SUITE_P(BrowserHelperObject, BrowserHelperObjectInterfaces, testing::ValuesIn(kInterfaces),
                         TestSupport::RowName());

}  // namespace
