#include "identity/ProductIdentity.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductIdentity, TextsNameTheProduct)
{
    EXPECT_EQ(L"Vantrel Professional", VtUI::GetProductName());
    EXPECT_EQ(L"Professional", VtUI::GetEdition());
    EXPECT_EQ(L"11.0.25", VtUI::GetVersionText());
}

TEST(ProductIdentity, BuildTypeFollowsTheArchitectureBuilt)
{
    EXPECT_EQ(sizeof(void*) == 8 ? L"64 bit" : L"32 bit", VtUI::GetBuildType());
}

}  // namespace
