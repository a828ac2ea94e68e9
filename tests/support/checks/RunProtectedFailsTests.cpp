#include "RunProtectedFailsTests.h"

#include "base/TextConversion.h"
#include "errors/ExceptionPresenter.h"
#include "options/AppOptions.h"
#include "support/registry_and_files/PerProcessName.h"

#include <gtest/gtest.h>

namespace TestSupport {

RunProtectedFailsTests::RunProtectedFailsTests(const wchar_t* keyName)
    : m_options(HKEY_CURRENT_USER, PerProcessName(keyName))
{
    m_options.WriteDWORD(L"WriteMiniDumpOnError", 0);
    Cmn::AppOptions::Initialize(m_options.Path());
    Util::SetExceptionPresenterForTesting(
        [](const std::wstring&, const std::wstring& text, CWnd*, const std::wstring&) {
            ADD_FAILURE() << "a guarded call failed: " << Util::WideToUtf8(text);
            return 1;
        });
}

RunProtectedFailsTests::~RunProtectedFailsTests()
{
    Util::SetExceptionPresenterForTesting(nullptr);
}

}  // namespace TestSupport
