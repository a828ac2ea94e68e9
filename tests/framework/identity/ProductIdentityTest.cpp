#include "ProductVersion.h"

#include "base/TextConversion.h"
#include "identity/ProductIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(ProductIdentity, TextsNameTheProduct)
{
    EXPECT_EQ(L"Vantrel Professional", VtUI::GetProductName());
    EXPECT_EQ(L"Professional", VtUI::GetEdition());
}

// The version the build compiles in, short: the full version less its trailing zero parts
// (the rule itself is base/VersionText.h's, tested through FileVersion).
TEST(ProductIdentity, VersionTextIsTheBuildsVersionWithoutTrailingZeroParts)
{
    const std::wstring full = Util::AnsiToWide(PRODUCT_VERSION_DOTTED);
    const std::wstring text = VtUI::GetVersionText();
    ASSERT_EQ(0u, full.rfind(text, 0)) << "the text begins " << Util::WideToUtf8(full);
    std::wstring rest = full.substr(text.size());
    while (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, L".0") == 0)
        rest.resize(rest.size() - 2);
    EXPECT_EQ(L"", rest) << Util::WideToUtf8(text) << " leaves out more than zeros of " << Util::WideToUtf8(full);
    if (std::count(text.begin(), text.end(), L'.') > 1) {
        EXPECT_NE(L".0", text.substr(text.size() - 2)) << "a trailing zero part is left out";
    }
}

TEST(ProductIdentity, BuildTypeFollowsTheArchitectureBuilt)
{
    EXPECT_EQ(sizeof(void*) == 8 ? L"64 bit" : L"32 bit", VtUI::GetBuildType());
}

}  // namespace
