// COM for the registration call: given back on every way out after a successful
// CoInitializeEx (S_FALSE too), and never after a failed one. Each row runs on a thread of
// its own, which may be in an apartment of its own before the object is made.
#include "ComApartment.h"
#include "ThreadApartment.h"

#include "support/checks/NamedRow.h"
#include "support/processes/TestThread.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <stdexcept>

namespace EnrolixTests {
namespace {

struct ApartmentCase : TestSupport::NamedRow {
    Apartment threadsOwn;  // what the thread initialised before the object, kept after it
    bool exceptionPasses;
    HRESULT expectedInitResult;
    Apartment expectedAfterObject;
};

const ApartmentCase kApartmentCases[] = {
    {"FreshThread", Apartment::kNone, false, S_OK, Apartment::kNone},
    {"FreshThreadExceptionPasses", Apartment::kNone, true, S_OK, Apartment::kNone},
    // S_FALSE took a reference too: after the object the thread's own one is left.
    {"AlreadySingleThreaded", Apartment::kSingleThreaded, false, S_FALSE, Apartment::kSingleThreaded},
    {"AlreadySingleThreadedExceptionPasses", Apartment::kSingleThreaded, true, S_FALSE, Apartment::kSingleThreaded},
    // The failed request took nothing: giving something back would end the thread's own.
    {"MultithreadedThread", Apartment::kMultithreaded, false, RPC_E_CHANGED_MODE, Apartment::kMultithreaded},
    {"MultithreadedThreadExceptionPasses", Apartment::kMultithreaded, true, RPC_E_CHANGED_MODE,
     Apartment::kMultithreaded},
};

struct Observed {
    HRESULT initResult = E_UNEXPECTED;
    Apartment afterObject = Apartment::kNone;
    Apartment afterThreadsOwn = Apartment::kNone;  // once the thread gave back its own COM
};

Observed RunOnThreadOfItsOwn(const ApartmentCase& row)
{
    Observed observed;
    TestSupport::TestThread thread([&] {
        const DWORD ownModel = row.threadsOwn == Apartment::kMultithreaded ? COINIT_MULTITHREADED
                                                                           : COINIT_APARTMENTTHREADED;
        if (row.threadsOwn != Apartment::kNone && FAILED(::CoInitializeEx(nullptr, ownModel)))
            return;
        try {
            const ComApartment apartment;
            observed.initResult = apartment.GetInitResult();
            if (row.exceptionPasses)
                throw std::runtime_error("passing through");
        } catch (const std::runtime_error&) {
            // the row's own exception, caught once the object has gone
        }
        observed.afterObject = ThreadApartment();
        if (row.threadsOwn != Apartment::kNone)
            ::CoUninitialize();
        observed.afterThreadsOwn = ThreadApartment();
    });
    thread.Join();
    return observed;
}

class ComApartmentOnThread : public testing::TestWithParam<ApartmentCase> {};

TEST_P(ComApartmentOnThread, GivesBackExactlyWhatItTook)
{
    const ApartmentCase& row = GetParam();
    const Observed observed = RunOnThreadOfItsOwn(row);

    EXPECT_EQ(row.expectedInitResult, observed.initResult);
    EXPECT_EQ(row.expectedAfterObject, observed.afterObject);
    EXPECT_EQ(Apartment::kNone, observed.afterThreadsOwn);
}

INSTANTIATE_TEST_SUITE_P(Rows, ComApartmentOnThread, testing::ValuesIn(kApartmentCases), TestSupport::RowName());

}  // namespace
}  // namespace EnrolixTests
