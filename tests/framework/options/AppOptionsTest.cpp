#include "options/AppOptionImpl.h"
#include "options/AppOptions.h"
#include "options/NullAppOptionImpl.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Cmn::AppOptions;
using TestSupport::ScratchRegistryKey;

// The option key lies two levels below keys that do not exist, so a first write has to
// create its parents.
const std::wstring kTestRoot = TestSupport::PerProcessName(L"Software\\VantrelTests\\OptionStore");
const std::wstring kOptionKey = kTestRoot + L"\\Nested\\IE_Plugin";

std::vector<BYTE> Bytes(const void* data, std::size_t count)
{
    const BYTE* begin = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(begin, begin + count);
}

std::vector<BYTE> WideBytes(const std::wstring& units)
{
    return Bytes(units.data(), units.size() * sizeof(wchar_t));
}

class AppOptionsTest : public testing::Test {
protected:
    void SetUp() override { AppOptions::Initialize(kOptionKey); }

    // Raw registry contents, written and read around the store.
    void WriteRaw(const std::wstring& name, DWORD type, const std::vector<BYTE>& data) const
    {
        m_optionKey.Write(name, type, data.data(), static_cast<DWORD>(data.size()));
    }
    std::vector<BYTE> ReadRaw(const std::wstring& name, DWORD expectedType) const
    {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        EXPECT_TRUE(m_optionKey.Read(name, type, data)) << "value is missing";
        EXPECT_EQ(expectedType, type);
        return data;
    }
    bool HasValue(const std::wstring& name) const
    {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        return m_optionKey.Read(name, type, data);
    }

    ScratchRegistryKey m_root{HKEY_CURRENT_USER, kTestRoot};
    ScratchRegistryKey m_optionKey{HKEY_CURRENT_USER, kOptionKey};
    Cmn::AppOptionImpl m_impl;
};

// ---- Strings as stored by someone else -------------------------------------------------

struct StoredStringCase : TestSupport::NamedRow {
    DWORD type;
    std::vector<BYTE> data;
    std::wstring expected;  // kDefault when the store must fall back
};

const std::wstring kDefault = L"<default>";

std::vector<StoredStringCase> StoredStrings()
{
    const std::wstring longest(9999, L'x');
    const std::wstring tooLong(10000, L'x');
    std::vector<BYTE> oddCount = WideBytes(std::wstring(L"abc\0", 4));
    oddCount.pop_back();
    const DWORD number = 1;
    return {
        {"PlainString", REG_SZ, WideBytes(std::wstring(L"abc\0", 4)), L"abc"},
        {"ExpandStringStaysUnexpanded", REG_EXPAND_SZ, WideBytes(std::wstring(L"%TEMP%\\x\0", 9)), L"%TEMP%\\x"},
        {"ZeroBytesIsTheEmptyString", REG_SZ, {}, L""},
        {"EmbeddedNulEndsTheText", REG_SZ, WideBytes(std::wstring(L"ab\0cd\0", 6)), L"ab"},
        {"NineThousandNineHundredNinetyNineCharacters", REG_SZ, WideBytes(longest + L'\0'), longest},
        {"TenThousandCharactersIsTooLong", REG_SZ, WideBytes(tooLong + L'\0'), kDefault},
        {"MissingTerminator", REG_SZ, WideBytes(L"abc"), kDefault},
        {"OddByteCount", REG_SZ, oddCount, kDefault},
        {"SingleByte", REG_SZ, {0}, kDefault},
        {"DwordIsNoString", REG_DWORD, Bytes(&number, sizeof(number)), kDefault},
        {"BinaryIsNoString", REG_BINARY, WideBytes(std::wstring(L"abc\0", 4)), kDefault},
        {"MultiStringIsNoString", REG_MULTI_SZ, WideBytes(std::wstring(L"abc\0\0", 5)), kDefault},
    };
}

class StoredStringTest : public AppOptionsTest, public testing::WithParamInterface<StoredStringCase> {};

TEST_P(StoredStringTest, ReadsTheTextOrFallsBackToTheDefault)
{
    if (std::string(GetParam().name) == "MissingTerminator" && TestSupport::RunningUnderWine())
        GTEST_SKIP() << "Wine's RegQueryValueExW appends the missing NUL and counts it";
    WriteRaw(L"Option", GetParam().type, GetParam().data);
    EXPECT_EQ(GetParam().expected, AppOptions::GetString("Option", kDefault));
}

INSTANTIATE_TEST_SUITE_P(AppOptions, StoredStringTest, testing::ValuesIn(StoredStrings()), TestSupport::RowName());

// ---- Bools and numbers as stored by someone else ----------------------------------------

struct StoredNumberCase : TestSupport::NamedRow {
    DWORD type;
    std::vector<BYTE> data;
    bool defaultBool;
    bool expectedBool;
};

std::vector<StoredNumberCase> StoredNumbers()
{
    const DWORD zero = 0, one = 1, two = 2;
    const unsigned long long wide = 1;
    return {
        {"OneIsTrue", REG_DWORD, Bytes(&one, 4), false, true},
        {"TwoIsTrue", REG_DWORD, Bytes(&two, 4), false, true},
        {"ZeroIsFalse", REG_DWORD, Bytes(&zero, 4), true, false},
        {"StringZeroIsNoBool", REG_SZ, WideBytes(std::wstring(L"0\0", 2)), true, true},
        {"BinaryIsNoBool", REG_BINARY, Bytes(&zero, 4), true, true},
        {"QwordIsTooLarge", REG_QWORD, Bytes(&wide, 8), false, false},
        // A REG_DWORD is a number only with 4 bytes: an empty one would read as 0.
        {"EmptyDwordIsNoBool", REG_DWORD, {}, true, true},
        {"TwoByteDwordIsNoBool", REG_DWORD, Bytes(&zero, 2), true, true},
        {"EightByteDwordIsNoBool", REG_DWORD, Bytes(&wide, 8), false, false},
    };
}

class StoredNumberTest : public AppOptionsTest, public testing::WithParamInterface<StoredNumberCase> {};

TEST_P(StoredNumberTest, ReadsAsBoolOnlyFromADword)
{
    WriteRaw(L"Switch", GetParam().type, GetParam().data);
    EXPECT_EQ(GetParam().expectedBool, AppOptions::GetBool("Switch", GetParam().defaultBool));
}

INSTANTIATE_TEST_SUITE_P(AppOptions, StoredNumberTest, testing::ValuesIn(StoredNumbers()), TestSupport::RowName());

TEST_F(AppOptionsTest, DwordReadsItsValueAndFallsBackForOtherTypes)
{
    m_optionKey.WriteDWORD(L"Number", 0x12345678);
    m_optionKey.WriteString(L"Text", L"5");
    WriteRaw(L"Empty", REG_DWORD, {});
    EXPECT_EQ(0x12345678u, m_impl.GetDWORD("Number", 7));
    EXPECT_EQ(7u, m_impl.GetDWORD("Text", 7));
    EXPECT_EQ(7u, m_impl.GetDWORD("Empty", 7));
}

// ---- Binary values ----------------------------------------------------------------------

TEST_F(AppOptionsTest, BinaryReadsUpToTenThousandBytes)
{
    const std::vector<BYTE> largest(10000, 0xAB);
    const std::vector<BYTE> tooLarge(10001, 0xAB);
    const BYTE fallback[] = {1, 2, 3};
    WriteRaw(L"Largest", REG_BINARY, largest);
    WriteRaw(L"TooLarge", REG_BINARY, tooLarge);
    WriteRaw(L"Text", REG_SZ, WideBytes(std::wstring(L"ab\0", 3)));

    EXPECT_EQ(largest, m_impl.GetBinary("Largest", fallback, sizeof(fallback)));
    EXPECT_EQ(Bytes(fallback, 3), m_impl.GetBinary("TooLarge", fallback, sizeof(fallback)));
    EXPECT_EQ(Bytes(fallback, 3), m_impl.GetBinary("Text", fallback, sizeof(fallback)));
    EXPECT_TRUE(m_impl.GetBinary("Missing", nullptr, 3).empty());
    EXPECT_TRUE(m_impl.GetBinary("Missing", fallback, 0).empty());
}

// ---- Writes -----------------------------------------------------------------------------

TEST_F(AppOptionsTest, FirstWriteCreatesTheKeyWithItsParents)
{
    ASSERT_FALSE(m_optionKey.Exists());
    AppOptions::SetBool("SendError", false);
    EXPECT_TRUE(m_optionKey.Exists());
    EXPECT_FALSE(AppOptions::GetBool("SendError", true));
}

TEST_F(AppOptionsTest, BoolIsWrittenAsDwordOneOrZero)
{
    AppOptions::SetBool("On", true);
    AppOptions::SetBool("Off", false);
    const DWORD one = 1, zero = 0;
    EXPECT_EQ(Bytes(&one, 4), ReadRaw(L"On", REG_DWORD));
    EXPECT_EQ(Bytes(&zero, 4), ReadRaw(L"Off", REG_DWORD));
}

TEST_F(AppOptionsTest, StringIsWrittenWithItsTerminatorAndCutAtAnEmbeddedNul)
{
    AppOptions::SetString("Plain", L"caf\u00E9");
    AppOptions::SetString("Embedded", std::wstring(L"ab\0cd", 5));
    EXPECT_EQ(WideBytes(std::wstring(L"caf\u00E9\0", 5)), ReadRaw(L"Plain", REG_SZ));
    EXPECT_EQ(WideBytes(std::wstring(L"ab\0", 3)), ReadRaw(L"Embedded", REG_SZ));
}

TEST_F(AppOptionsTest, NarrowStringsAreWidenedFromTheAnsiCodePage)
{
    m_impl.SetString("Narrow", std::string("caf\xE9"));
    EXPECT_EQ(WideBytes(std::wstring(L"caf\u00E9\0", 5)), ReadRaw(L"Narrow", REG_SZ));
    EXPECT_EQ(L"d\u00E9faut", m_impl.GetString("Missing", std::string("d\xE9"
                                                                      "faut")));
}

TEST_F(AppOptionsTest, DwordAndBinaryAreWrittenAsTheirTypes)
{
    const BYTE data[] = {0, 1, 2, 0xFF};
    m_impl.SetDWORD("Number", 0xCAFEF00D);
    m_impl.SetBinary("Blob", data, sizeof(data));
    const DWORD number = 0xCAFEF00D;
    EXPECT_EQ(Bytes(&number, 4), ReadRaw(L"Number", REG_DWORD));
    EXPECT_EQ(Bytes(data, 4), ReadRaw(L"Blob", REG_BINARY));
}

TEST_F(AppOptionsTest, BinaryCountBeyondThirtyTwoBitsIsRefused)
{
    if (sizeof(std::size_t) <= sizeof(DWORD))
        GTEST_SKIP() << "a 32-bit size cannot exceed 32 bits";
    const BYTE data[1] = {};
    const std::size_t tooMany = static_cast<std::size_t>(0xFFFFFFFFu) + 1;
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { m_impl.SetBinary("Blob", data, tooMany); },
                                                                "The value 0x100000000 exceeds max unsigned value"));
    EXPECT_FALSE(HasValue(L"Blob"));
}

TEST_F(AppOptionsTest, EmptyNameAddressesTheDefaultValue)
{
    AppOptions::SetString("", L"unnamed");
    EXPECT_EQ(WideBytes(std::wstring(L"unnamed\0", 8)), ReadRaw(L"", REG_SZ));
    EXPECT_EQ(L"unnamed", AppOptions::GetString("", kDefault));
}

TEST_F(AppOptionsTest, DeleteValueRemovesTheValueAndIgnoresWhatIsNotThere)
{
    AppOptions::SetBool("Gone", true);
    m_impl.DeleteValue("Gone");
    EXPECT_FALSE(HasValue(L"Gone"));
    EXPECT_NO_THROW(m_impl.DeleteValue("Gone"));
}

TEST_F(AppOptionsTest, WithoutTheKeyEveryReadGivesItsDefaultAndDeleteCreatesNothing)
{
    const BYTE fallback[] = {9};
    EXPECT_TRUE(AppOptions::GetBool("SendError", true));
    EXPECT_FALSE(AppOptions::GetBool("ErrorEmail", false));
    EXPECT_EQ(L"wide", AppOptions::GetString("MiniDumpPath", L"wide"));
    EXPECT_EQ(L"narrow", m_impl.GetString("MiniDumpPath", std::string("narrow")));
    EXPECT_EQ(42u, m_impl.GetDWORD("Number", 42));
    EXPECT_EQ(Bytes(fallback, 1), m_impl.GetBinary("Blob", fallback, 1));
    m_impl.DeleteValue("SendError");
    EXPECT_FALSE(m_root.Exists());
}

// ---- Initialisation ----------------------------------------------------------------------

TEST_F(AppOptionsTest, InitializeAgainReplacesTheKeyPath)
{
    AppOptions::SetString("Where", L"first key");
    const std::wstring otherKey = kTestRoot + L"\\Other";
    AppOptions::Initialize(otherKey);
    EXPECT_EQ(kDefault, AppOptions::GetString("Where", kDefault));
    AppOptions::Initialize(kOptionKey);
    EXPECT_EQ(L"first key", AppOptions::GetString("Where", kDefault));
}

TEST_F(AppOptionsTest, KeyPathOf259CharactersIsAcceptedAnd260Refused)
{
    const std::wstring prefix = kTestRoot + L"\\";
    const std::wstring longest = prefix + std::wstring(259 - prefix.size(), L'k');
    EXPECT_NO_THROW(AppOptions::Initialize(longest));
    AppOptions::SetBool("AtTheLimit", true);
    EXPECT_TRUE(AppOptions::GetBool("AtTheLimit", false));
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>([&] { AppOptions::Initialize(longest + L"k"); },
                                                                "appOptionsRegKey.size() < 260"));
    // The refused path changed nothing: the store still works on the 259-character key.
    EXPECT_TRUE(AppOptions::GetBool("AtTheLimit", false));
}

// ---- The store that stores nothing ---------------------------------------------------------

TEST(NullAppOptionImpl, ReadsGiveTheDefaultAndWritesStoreNothing)
{
    const Cmn::NullAppOptionImpl store;
    const BYTE fallback[] = {4, 5};
    store.SetBool("Switch", true);
    store.SetDWORD("Number", 3);
    store.SetString("Text", L"stored?");
    store.SetString("Narrow", std::string("stored?"));
    store.SetBinary("Blob", fallback, 2);
    store.DeleteValue("Switch");
    EXPECT_FALSE(store.GetBool("Switch", false));
    EXPECT_EQ(9u, store.GetDWORD("Number", 9));
    EXPECT_EQ(L"wide", store.GetString("Text", L"wide"));
    EXPECT_EQ(L"caf\u00E9", store.GetString("Narrow", std::string("caf\xE9")));
    EXPECT_EQ(Bytes(fallback, 2), store.GetBinary("Blob", fallback, 2));
    EXPECT_TRUE(store.GetBinary("Blob", nullptr, 2).empty());
}

}  // namespace
