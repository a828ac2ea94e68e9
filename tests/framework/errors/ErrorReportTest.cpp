// The texts of an error report, computed without a guarded call.
#include "errors/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorReport, WindowMessageDescription)
{
    EXPECT_EQ(L"Message:  (0x111)\nWPARAM: 0x2a\nLPARAM: 0xfffffffffffffffe",
              Util::DescribeWindowMessage(0x111, 0x2A, -2));
    EXPECT_EQ(L"Message:  (0x0)\nWPARAM: 0x0\nLPARAM: 0x0", Util::DescribeWindowMessage(0, 0, 0));
}

// The test program has no version resource, so no "Version: " line follows.
TEST(ErrorReport, ErrorContextLayout)
{
    const Util::ContextDescriber describer = [] { return std::wstring(L"described"); };
    EXPECT_EQ(L"\n", Util::BuildErrorContext(L"", Util::ContextDescriber(), L""));
    EXPECT_EQ(L"\nAppCore::SafeInitInstance", Util::BuildErrorContext(L"AppCore::SafeInitInstance", describer, L""));
    EXPECT_EQ(L"\ndescribed", Util::BuildErrorContext(L"", describer, L""));
    EXPECT_EQ(L"\n(Saved dump file to c:\\x.dmp)\n\nctx",
              Util::BuildErrorContext(L"ctx", describer, L"Saved dump file to c:\\x.dmp"));
}

}  // namespace
