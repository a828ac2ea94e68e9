// The error server's address: how it is stored and decoded, and which of its parts the
// upload uses.
#include "base/ModuleLoaderPath.h"
#include "reporting/ErrorServerAddress.h"
#include "reporting/ErrorServerConnection.h"
#include "support/checks/ExpectThrows.h"
#include "support/modules/ErrorServerAddressInFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ErrorServerAddress, DecodingShiftsBackSkipsZerosAndEndsAtTwo)
{
    const unsigned char s = VtUI::kErrorServerAddressShift;
    const auto at = [s](char c) { return static_cast<unsigned char>(c + s); };
    struct Case {
        const char* name;
        std::vector<unsigned char> stored;
        unsigned char shift;
        std::string expected;
    };
    const Case cases[] = {
        {"every byte shifted back", {at('h'), at('t'), at('p'), 0, 0}, s, "htp"},
        {"a single zero inside is skipped", {at('a'), 0, at('b'), 0, 0}, s, "ab"},
        {"two zeros end the text", {at('a'), 0, 0, at('b')}, s, "a"},
        {"a leading zero ends it at once", {0, at('a'), at('b')}, s, ""},
        {"a byte that shifts back to zero adds nothing", {at('a'), s, at('b')}, s, "ab"},
        {"shifting wraps modulo 256", {0x10, 0xFF}, 0x20, "\xF0\xDF"},
        {"the count bounds the text", {at('a'), at('b'), at('c')}, s, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, VtUI::DecodeShiftedText(c.stored.data(), c.stored.size(), c.shift)) << c.name;
}

TEST(ErrorServerAddress, DefaultIsTheBuildSettingAndStoredShifted)
{
    const std::string expected = TestSupport::ConfiguredErrorServerUrl();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, VtUI::GetErrorServerUrl());
    const auto found = TestSupport::FindErrorServerAddress(Util::GetModuleLoaderPath(nullptr));
    EXPECT_FALSE(found.plain) << "the address is in the program as plain text";
    EXPECT_TRUE(found.shifted);
}

TEST(ErrorServerAddress, OnlySchemeHostAndPathAreUsed)
{
    struct Case {
        const wchar_t* url;
        bool secure;
        const wchar_t* host;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"https://www.vantrel.com/errorreport/upload", true, L"www.vantrel.com", L"/errorreport/upload"},
        {L"http://127.0.0.7/upload", false, L"127.0.0.7", L"/upload"},
        {L"https://127.0.0.7:8443/upload", true, L"127.0.0.7", L"/upload"},
        {L"http://errors.example:81/in?id=4", false, L"errors.example", L"/in"},
    };
    for (const Case& c : cases) {
        const VtUI::ErrorServerUrlParts parts = VtUI::ParseErrorServerUrl(c.url);
        EXPECT_EQ(c.secure, parts.secure) << c.url;
        EXPECT_EQ(c.host, parts.host) << c.url;
        EXPECT_EQ(c.path, parts.path) << c.url;
    }
}

TEST(ErrorServerAddress, AnAddressThatDoesNotParseIsInvalid)
{
    for (const wchar_t* url : {L"", L"no address at all", L"http://"})
        EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { VtUI::ParseErrorServerUrl(url); },
                                                                    "Invalid Error server URL"))
            << "url: " << testing::PrintToString(std::wstring(url));
}

}  // namespace
