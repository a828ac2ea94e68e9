/*
 * Drives the process-wide ComLib module with a table of two classes, one that is served and one
 * that is only registered. SetUp passes the table to Init and TearDown calls Term; in between,
 * GetClassObject makes the factory and keeps it in its table row. Factory references beyond the
 * cached one, live objects and LockServer calls lock the module. File-level counters and lists
 * record what the module called, so SetUp resets them, and TearDown checks that no lock or object
 * is left.
 */
#include "comlib/CachedClassFactory.h"
#include "comlib/ComModule.h"
#include "comlib/CreateComObject.h"

#include <gtest/gtest.h>

#include <process.h>

#include <vector>

namespace {

using ComLib::GetModule;

// {6A1C0E52-93D4-4C7B-9E0F-2D8A61B7C301}
const CLSID kServedClass = {0x6a1c0e52, 0x93d4, 0x4c7b, {0x9e, 0x0f, 0x2d, 0x8a, 0x61, 0xb7, 0xc3, 0x01}};
// {6A1C0E52-93D4-4C7B-9E0F-2D8A61B7C302}: a row without a class object
const CLSID kRegistrationOnlyClass = {0x6a1c0e52, 0x93d4, 0x4c7b, {0x9e, 0x0f, 0x2d, 0x8a, 0x61, 0xb7, 0xc3, 0x02}};

// Locks the module while it lives, as a server's objects do.
class TestObject : public IUnknown {
public:
    static LONG s_live;
    TestObject()
    {
        // Taken in the constructor and given back in the destructor, so the lock follows the
        // object's life and not its reference count.
        GetModule().Lock();
        ::InterlockedIncrement(&s_live);
    }
    virtual ~TestObject()
    {
        ::InterlockedDecrement(&s_live);
        // Comes last, so the object's own bookkeeping is finished before its lock goes.
        GetModule().Unlock();
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // COM requires the output to be null when the interface is refused.
        if (!IsEqualIID(iid, IID_IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The returned count is kept in a local, since m_refs is gone after the delete and another
        // thread may change it before that.
        const LONG count = ::InterlockedDecrement(&m_refs);
        if (count == 0)
            delete this;
        return count;
    }

private:
    // Starts at 0, so whoever creates the object must take the first reference. An object on the
    // stack that nobody releases never deletes itself.
    LONG m_refs = 0;
};
LONG TestObject::s_live = 0;

LONG s_factoriesCreated = 0;
HRESULT s_factoryCreationFailure = S_OK;  // returned instead of a factory when set
// Counts the factories really made and passes the work on. On a set failure it returns before it
// counts and leaves *object alone, so the null that callers get in that case comes from the
// module.
HRESULT CountingFactoryCreator(ComLib::InstanceCreator createInstance, REFIID iid, void** object)
{
    if (FAILED(s_factoryCreationFailure))
        return s_factoryCreationFailure;
    ::InterlockedIncrement(&s_factoriesCreated);
    return ComLib::CachedClassFactory::Create(createInstance, iid, object);
}

// Kept as a list and not a sum, so the order of start and stop can be checked too.
std::vector<int> s_hookCalls;  // +1 start, -1 stop
void Hook(bool starting)
{
    s_hookCalls.push_back(starting ? 1 : -1);
}

std::vector<const char*> s_registrations;
// Lets a test make the first row fail, to see whether the module goes on to the second.
HRESULT s_servedRegistrationResult = S_OK;
HRESULT RegisterServed(BOOL doRegister)
{
    s_registrations.push_back(doRegister ? "served register" : "served unregister");
    return s_servedRegistrationResult;
}
HRESULT RegisterRegistrationOnly(BOOL doRegister)
{
    s_registrations.push_back(doRegister ? "other register" : "other unregister");
    return S_OK;
}

// Not const, because the module stores the cached factory in the rows. The row of nulls marks the
// end, as Init gets no length.
ComLib::ObjectTableEntry s_objectTable[] = {
    {&kServedClass, &RegisterServed, &CountingFactoryCreator, &ComLib::CreateComObject<TestObject>, nullptr, &Hook},
    {&kRegistrationOnlyClass, &RegisterRegistrationOnly, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

class ComModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_factoriesCreated = 0;
        s_factoryCreationFailure = S_OK;
        s_hookCalls.clear();
        s_registrations.clear();
        s_servedRegistrationResult = S_OK;
        GetModule().Init(s_objectTable, ::GetModuleHandleW(nullptr));
    }
    void TearDown() override
    {
        GetModule().Term();
        // Checked after Term, so a reference that a test forgot to release shows here.
        EXPECT_EQ(0, GetModule().GetLockCount());
        EXPECT_EQ(0, TestObject::s_live);
    }

    // The caller gets a reference and must release it. After a failure the result may be null,
    // because EXPECT does not stop the test.
    IClassFactory* GetFactory()
    {
        void* factory = nullptr;
        EXPECT_EQ(S_OK, GetModule().GetClassObject(kServedClass, IID_IClassFactory, &factory));
        return static_cast<IClassFactory*>(factory);
    }
};

TEST_F(ComModuleTest, ClassWithoutAClassObjectIsNotAvailable)
{
    // Two ways to have no class object: a row without a factory creator, and an id that is in no
    // row, for which IID_IUnknown serves.
    for (const CLSID* clsid : {&kRegistrationOnlyClass, &IID_IUnknown}) {
        // Starts as a non-null value, so that the check below shows the output being cleared.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, GetModule().GetClassObject(*clsid, IID_IClassFactory, &object));
        EXPECT_EQ(nullptr, object);
    }
    // A null output is refused even for a class that is served.
    EXPECT_EQ(E_POINTER, GetModule().GetClassObject(kServedClass, IID_IClassFactory, nullptr));
}

TEST_F(ComModuleTest, FactoryIsMadeOnceAndOnlyExtraReferencesLockTheModule)
{
    IClassFactory* first = GetFactory();
    IClassFactory* second = GetFactory();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, s_factoriesCreated);
    // The cache holds one reference, which does not lock. The two callers together make one lock,
    // not two: it stays after the first Release and goes with the second.
    EXPECT_EQ(1, GetModule().GetLockCount());
    first->Release();
    EXPECT_EQ(1, GetModule().GetLockCount());
    second->Release();
    EXPECT_EQ(0, GetModule().GetLockCount());
    EXPECT_NE(nullptr, s_objectTable[0].cachedFactory);
}

TEST_F(ComModuleTest, FactoryAnswersOnlyItsInterfaces)
{
    void* object = reinterpret_cast<void*>(1);
    // The class is served here, so the refusal concerns the interface alone.
    EXPECT_EQ(E_NOINTERFACE, GetModule().GetClassObject(kServedClass, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
}

TEST_F(ComModuleTest, CreatedObjectsLockTheModuleWhileTheyLive)
{
    IClassFactory* factory = GetFactory();
    ASSERT_NE(nullptr, factory);
    // Released first, so that the lock counted below can come only from the created object.
    factory->Release();

    void* object = nullptr;
    ASSERT_EQ(
        S_OK,
        static_cast<IClassFactory*>(s_objectTable[0].cachedFactory)->CreateInstance(nullptr, IID_IUnknown, &object));
    EXPECT_EQ(1, TestObject::s_live);
    EXPECT_EQ(1, GetModule().GetLockCount());
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(0, TestObject::s_live);
    EXPECT_EQ(0, GetModule().GetLockCount());
}

TEST_F(ComModuleTest, CreateInstanceRefusesAggregationAndUnknownInterfaces)
{
    IClassFactory* factory = GetFactory();
    ASSERT_NE(nullptr, factory);
    // Lives until the test body ends, so it accounts for one live object and one lock before
    // TearDown checks for none.
    TestObject outer;
    void* object = reinterpret_cast<void*>(1);
    // A non-null outer object is a request for aggregation.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    object = reinterpret_cast<void*>(1);
    // An object made for this request must be gone again once it has refused the interface, or the
    // live count below would be 2.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(1, TestObject::s_live);  // only `outer`
    factory->Release();
}

TEST_F(ComModuleTest, LockServerLocksAndUnlocksTheModule)
{
    IClassFactory* factory = GetFactory();
    ASSERT_NE(nullptr, factory);
    factory->LockServer(TRUE);
    factory->Release();
    // The caller's reference is gone, so this lock comes from LockServer alone.
    EXPECT_EQ(1, GetModule().GetLockCount());
    // Goes through the cached pointer, which stays valid until Term although the test holds no
    // reference.
    static_cast<IClassFactory*>(s_objectTable[0].cachedFactory)->LockServer(FALSE);
    EXPECT_EQ(0, GetModule().GetLockCount());
}

TEST_F(ComModuleTest, TermReleasesTheCachedFactoryAndRunsTheHooks)
{
    GetFactory()->Release();
    // Ends the module in the middle of the test; the Init below starts it again, so that
    // TearDown's own Term has a partner.
    GetModule().Term();
    EXPECT_EQ(nullptr, s_objectTable[0].cachedFactory);
    // Must be checked before the next Init, which would add another start.
    EXPECT_EQ((std::vector<int>{1, -1}), s_hookCalls);
    GetModule().Init(s_objectTable, ::GetModuleHandleW(nullptr));
    GetFactory()->Release();
    // The first factory went with Term, so the request after the new Init had to make a second
    // one.
    EXPECT_EQ(2, s_factoriesCreated);
}

TEST_F(ComModuleTest, UpdateRegistryRunsEveryRowUntilTheFirstFailure)
{
    EXPECT_EQ(S_OK, GetModule().UpdateRegistry(true));
    EXPECT_EQ(S_OK, GetModule().UpdateRegistry(false));
    s_servedRegistrationResult = E_ACCESSDENIED;
    // The first row fails, so the second must not be called: the list has two calls for each of
    // the complete runs and one for this run, five in all.
    EXPECT_EQ(E_ACCESSDENIED, GetModule().UpdateRegistry(true));
    EXPECT_EQ((std::vector<const char*>{"served register", "other register", "served unregister", "other unregister",
                                        "served register"}),
              s_registrations);
}

TEST_F(ComModuleTest, FailedFactoryCreationIsReportedAndRetriedOnTheNextRequest)
{
    s_factoryCreationFailure = E_OUTOFMEMORY;
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_OUTOFMEMORY, GetModule().GetClassObject(kServedClass, IID_IClassFactory, &factory));
    EXPECT_EQ(nullptr, factory);
    // A failure must leave the cache empty, or the next request could not try again.
    EXPECT_EQ(nullptr, s_objectTable[0].cachedFactory);

    s_factoryCreationFailure = S_OK;
    IClassFactory* created = GetFactory();
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(1, s_factoriesCreated);
    created->Release();
}

// One for each thread: `start` is shared, while the thread writes the other two fields, which are
// read only after it has ended.
struct RaceState {
    HANDLE start;
    void* factory;
    HRESULT result;
};

// Waits for the common start, so that the first requests come as close together as possible.
unsigned __stdcall RequestFactory(void* parameter)
{
    auto* state = static_cast<RaceState*>(parameter);
    ::WaitForSingleObject(state->start, INFINITE);
    state->result = GetModule().GetClassObject(kServedClass, IID_IClassFactory, &state->factory);
    return 0;
}

TEST_F(ComModuleTest, ConcurrentFirstRequestsShareOneFactory)
{
    // Manual-reset, so a single SetEvent releases all eight threads.
    HANDLE start = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Has its full size before the threads get pointers to its elements, and must not grow while
    // they run. E_UNEXPECTED stays behind if a thread never wrote its result.
    std::vector<RaceState> states(8, RaceState{start, nullptr, E_UNEXPECTED});
    std::vector<HANDLE> threads;
    for (RaceState& state : states)
        threads.push_back(
            reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &RequestFactory, &state, 0, nullptr)));
    ::SetEvent(start);
    // The threads write into `states`: they must all have ended before it goes.
    ASSERT_EQ(WAIT_OBJECT_0,
              ::WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE));
    EXPECT_EQ(1, s_factoriesCreated);
    EXPECT_NE(nullptr, states[0].factory);
    // Every successful request handed out its own reference, so each is released, although the
    // pointers are equal.
    for (RaceState& state : states) {
        EXPECT_EQ(S_OK, state.result);
        EXPECT_EQ(states[0].factory, state.factory);
        if (state.factory)
            static_cast<IClassFactory*>(state.factory)->Release();
    }
    for (HANDLE thread : threads)
        ::CloseHandle(thread);
    ::CloseHandle(start);
}

}  // namespace
