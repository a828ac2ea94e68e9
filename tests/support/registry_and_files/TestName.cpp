#include "TestName.h"

#include <gtest/gtest.h>

namespace TestSupport {

std::wstring CurrentTestFileName(const std::wstring& prefix)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::wstring fileName = prefix + L"-";
    for (char c : name)
        fileName += std::wstring(L"\\/:*?\"<>|").find(static_cast<wchar_t>(c)) == std::wstring::npos
                        ? static_cast<wchar_t>(c)
                        : L'-';
    return fileName;
}

}  // namespace TestSupport
