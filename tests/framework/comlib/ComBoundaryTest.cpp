// What a COM entry point returns for each kind of failure of its body.
#include "base/Exceptions.h"
#include "comlib/ComBoundary.h"
#include "support/checks/NamedRow.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

struct BoundaryCase : TestSupport::NamedRow {
    HRESULT (*body)();
    HRESULT expected;
};

// The lambdas that throw have no return statement, so they must spell out HRESULT to convert to
// the function pointer. ERROR_SHARING_VIOLATION is 32, so its row expects 0x80070020. S_FALSE is a
// success code and must not be flattened to S_OK.
const BoundaryCase kBoundaryCases[] = {
    {"OwnFailurePassesUnchanged", [] { return CLASS_E_CLASSNOTAVAILABLE; }, CLASS_E_CLASSNOTAVAILABLE},
    {"OwnSuccessPassesUnchanged", [] { return S_FALSE; }, S_FALSE},
    {"HResultExceptionGivesItsCode",
     []() -> HRESULT { throw Util::HRESULTException(L"registry script", REGDB_E_CLASSNOTREG); }, REGDB_E_CLASSNOTREG},
    {"Win32ExceptionGivesItsErrorAsHResult",
     []() -> HRESULT { throw Util::Win32Exception(L"grant", ERROR_SHARING_VIOLATION); },
     static_cast<HRESULT>(0x80070000u | ERROR_SHARING_VIOLATION)},
    {"InvalidDataGivesInvalidData", []() -> HRESULT { throw Util::InvalidDataException("script"); },
     HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
    {"AllocationFailureGivesOutOfMemory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    {"StandardExceptionGivesFail", []() -> HRESULT { throw std::runtime_error("engine"); }, E_FAIL},
    {"UnknownTypeGivesFail", []() -> HRESULT { throw 42; }, E_FAIL},
};

class ComBoundaryTable : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ComBoundaryTable, TurnsTheBodysOutcomeIntoAnHResult)
{
    // An exception that got out of the call would fail the test as well.
    EXPECT_EQ(GetParam().expected, ComLib::CallAtComBoundary(GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(ComBoundary, ComBoundaryTable, testing::ValuesIn(kBoundaryCases), TestSupport::RowName());

}  // namespace
