// The registrar on the test script of resource 100 (TestRegistration.rgs) and on
// inline scripts, all below HKCU\Software\VantrelTests\Registrar-<process id>, so that
// test processes running side by side never share a key.
#include "comlib/ComModule.h"
#include "comlib/Registrar.h"
#include "support/checks/NamedRow.h"
#include "support/processes/ChildProcess.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/RegistryProbe.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The constants below are built from this one, which works because globals of one source file are
// initialized from top to bottom. Moved below kTestKey, it would be read before it is constructed.
const std::wstring kTestKeyName = TestSupport::PerProcessName(L"Registrar");
const std::wstring kTestKey = L"Software\\VantrelTests\\" + kTestKeyName;
// The braced id must match the ClassName replacement in RunTestScript, or the tests look for a key
// that the script never writes.
const std::wstring kClassKey = kTestKey + L"\\{0F6C2D7E-1B2A-4C3D-8E9F-0A1B2C3D4E5F}";
const std::wstring kSharedKey = kTestKey + L"\\Shared";
const HRESULT kInvalidScript = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The test key lives in the program's own view; missing values read as "<missing>" and
// 0xFFFFFFFF.
const TestSupport::RegistryProbe kRegistry(TestSupport::RegistryView::Own, L"<missing>", 0xFFFFFFFF);

// Writes below HKEY_CURRENT_USER and creates the key if it is not there, which the tests use to
// plant foreign keys. A null name sets the key's default value. The size is in bytes and includes
// the terminating null: "x" gives (1 + 1) * 2 = 4.
void WriteString(const std::wstring& path, const wchar_t* name, const wchar_t* text)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, text,
                      static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
}

class Registrar : public testing::Test {
protected:
    // The handle is that of the running program, so script 100 comes from its resources and its
    // path is the one expected under InprocServer32.
    void SetUp() override { m_module.Init(nullptr, ::GetModuleHandleW(nullptr)); }
    void TearDown() override { m_module.Term(); }

    // Registers or unregisters with the same replacements, so both directions name the same keys.
    // The quote in DisplayName is doubled here by the caller, because the text lands inside a
    // quoted script text; it reads back as "It's a test".
    HRESULT RunTestScript(bool doRegister)
    {
        return m_module.UpdateRegistryFromResource(100, doRegister,
                                                   {{L"ClassName", L"{0F6C2D7E-1B2A-4C3D-8E9F-0A1B2C3D4E5F}"},
                                                    {L"DisplayName", L"It''s a test"},
                                                    {L"TestKey", kTestKeyName}});
    }

    // The tests of one process share this path, and the broken-script tests need the key to be
    // absent when they start. Being declared before m_module, it is destroyed after it.
    TestSupport::ScratchRegistryKey m_testKey{HKEY_CURRENT_USER, kTestKey};
    ComLib::ComModule m_module;
};

TEST_F(Registrar, RegisterWritesEveryKeyAndValueOfTheScript)
{
    ASSERT_EQ(S_OK, RunTestScript(true));
    EXPECT_EQ(L"It's a test", kRegistry.StringValue(HKEY_CURRENT_USER, kClassKey, nullptr));
    const std::wstring server = kClassKey + L"\\InprocServer32";
    EXPECT_EQ(TestSupport::ThisProgramPath(), kRegistry.StringValue(HKEY_CURRENT_USER, server, nullptr));
    EXPECT_EQ(L"Apartment", kRegistry.StringValue(HKEY_CURRENT_USER, server, L"ThreadingModel"));
    const std::wstring categories = kClassKey + L"\\Implemented Categories";
    // An empty result differs from "<missing>": the key has a default value, and that value is
    // empty text.
    EXPECT_EQ(L"", kRegistry.StringValue(HKEY_CURRENT_USER, categories, nullptr));
    EXPECT_EQ(L"", kRegistry.StringValue(HKEY_CURRENT_USER, categories + L"\\{59fb2056-d625-48d0-a944-1a85b5ab2640}",
                                         nullptr));
    EXPECT_EQ(42u, kRegistry.NumberValue(HKEY_CURRENT_USER, kSharedKey, L"Count"));
}

TEST_F(Registrar, RegisteringTwiceLeavesOneSetOfTheReplacedKey)
{
    ASSERT_EQ(S_OK, RunTestScript(true));
    // A value and a subkey that the script does not know. Both must be gone after the second run,
    // so registering has to clear the class key first; writing over it would leave them behind.
    WriteString(kClassKey, L"Stray", L"left over");
    WriteString(kClassKey + L"\\Stray", nullptr, L"left over");
    ASSERT_EQ(S_OK, RunTestScript(true));
    EXPECT_EQ(L"<missing>", kRegistry.StringValue(HKEY_CURRENT_USER, kClassKey, L"Stray"));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_CURRENT_USER, kClassKey + L"\\Stray"));
    EXPECT_EQ(L"Apartment",
              kRegistry.StringValue(HKEY_CURRENT_USER, kClassKey + L"\\InprocServer32", L"ThreadingModel"));
}

TEST_F(Registrar, UnregisterKeepsKeptKeysAndRemovesReplacedOnes)
{
    ASSERT_EQ(S_OK, RunTestScript(true));
    // Foreign sits directly below the test key, so unregistering must not delete that key as a
    // whole tree. Shared holds only what the script wrote and does go.
    WriteString(kTestKey + L"\\Foreign", nullptr, L"not ours");
    ASSERT_EQ(S_OK, RunTestScript(false));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_CURRENT_USER, kClassKey));
    EXPECT_FALSE(kRegistry.KeyExists(HKEY_CURRENT_USER, kSharedKey));
    EXPECT_TRUE(m_testKey.Exists());
    EXPECT_TRUE(kRegistry.KeyExists(HKEY_CURRENT_USER, kTestKey + L"\\Foreign"));
}

TEST_F(Registrar, UnregisterLeavesAPlainKeyThatHoldsForeignValues)
{
    ASSERT_EQ(S_OK, RunTestScript(true));
    // With a value of another owner in it, Shared must stay. Only the script's own Count goes,
    // which the probe then reports as 0xFFFFFFFF instead of 42.
    WriteString(kSharedKey, L"Other", L"not ours");
    ASSERT_EQ(S_OK, RunTestScript(false));
    EXPECT_EQ(L"not ours", kRegistry.StringValue(HKEY_CURRENT_USER, kSharedKey, L"Other"));
    EXPECT_EQ(0xFFFFFFFFu, kRegistry.NumberValue(HKEY_CURRENT_USER, kSharedKey, L"Count"));
}

TEST_F(Registrar, UnregisteringWhatIsNotThereSucceeds)
{
    // Nothing was registered before, so absent keys must count as already removed and not as an
    // error.
    EXPECT_EQ(S_OK, RunTestScript(false));
}

TEST_F(Registrar, MissingScriptResourceFails)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), m_module.UpdateRegistryFromResource(101, true, {}));
}

// Wraps the values in five nested keys, closed by the five braces at the end. The text lands
// inside Paths but may close it: "} 'a' { " ends Paths and opens a sibling, and the braces still
// balance.
std::wstring InlineScript(const std::wstring& values)
{
    return L"HKCU { NoRemove Software { NoRemove VantrelTests { NoRemove '" + kTestKeyName + L"' { Paths { " +
           values + L" } } } } }";
}

TEST_F(Registrar, ModulePathWithQuotesComesBackUnchanged)
{
    // Both quotes have to be doubled when %Module% is replaced inside a quoted text, so that
    // parsing yields the single ones again.
    const std::wstring path = L"C:\\Users\\O'Brien\\It's here\\x.dll";
    ComLib::Registrar registrar;
    registrar.AddModuleReplacements(path);
    ASSERT_EQ(S_OK, registrar.RunScript(InlineScript(L"val Module = s '%Module%'"), true));
    EXPECT_EQ(path, kRegistry.StringValue(HKEY_CURRENT_USER, kTestKey + L"\\Paths", L"Module"));
    // The raw path is inserted as it is: its first quote ends the text and the rest
    // is no longer a valid script.
    EXPECT_EQ(kInvalidScript, registrar.RunScript(InlineScript(L"val Raw = s '%Module_Raw%'"), true));
}

TEST_F(Registrar, RawModulePathIsInsertedAsItIs)
{
    const std::wstring path = L"C:\\Program Files (x86)\\x.dll";
    ComLib::Registrar registrar;
    registrar.AddModuleReplacements(path);
    // Without quotes in the path, the raw form fits into a quoted text. A doubled percent sign
    // stands for one, so '100%%' is stored as "100%" and starts no replacement.
    ASSERT_EQ(S_OK, registrar.RunScript(InlineScript(L"val Raw = s '%MODULE_RAW%' val Percent = s '100%%'"), true));
    EXPECT_EQ(path, kRegistry.StringValue(HKEY_CURRENT_USER, kTestKey + L"\\Paths", L"Raw"));
    EXPECT_EQ(L"100%", kRegistry.StringValue(HKEY_CURRENT_USER, kTestKey + L"\\Paths", L"Percent"));
}

struct BrokenScript : TestSupport::NamedRow {
    std::wstring values;
};

// Each follows a valid value with the error, so a script written before it was read
// whole would leave the value behind.
const BrokenScript kBrokenScripts[] = {
    {"UnknownReplacement", L"val Good = s 'x' val Bad = s '%Nobody%'"},
    {"ReplacementNotClosed", L"val Good = s 'x' val Bad = s '%Module'"},
    {"TextNotClosed", L"val Good = s 'x' val Bad = s 'open } } } } }"},
    {"UnknownValueType", L"val Good = s 'x' val Bad = b '1'"},
    {"NumberWithLetters", L"val Good = s 'x' val Bad = d '12z'"},
    {"NumberTooLarge", L"val Good = s 'x' val Bad = d '0x100000000'"},
    {"UnquotedData", L"val Good = s 'x' val Bad = s x"},
    {"QuoteInsideName", L"val Good = s 'x' val Ba'd = s 'y'"},
    {"TextRunIntoName", L"val Good = s 'x' val Bad = s 'y'z"},
    {"MissingBrace", L"val Good = s 'x' } "},
    // Names the registry refuses, or an empty one that would stand for the parent key.
    {"KeyNamedBackslash", L"val Good = s 'x' } \\ { "},
    {"EmptyKeyName", L"val Good = s 'x' } ForceRemove '' { "},
    {"KeyPathWithEmptyPart", L"val Good = s 'x' } 'a\\\\b' { "},
    {"KeyPathEndingInBackslash", L"val Good = s 'x' } 'a\\' { "},
    {"KeyNameOf256Characters", L"val Good = s 'x' } 'a\\" + std::wstring(256, L'k') + L"' { "},
    {"ValueNameTooLong", L"val Good = s 'x' val '" + std::wstring(16384, L'v') + L"' = s 'y'"},
    {"NulInKeyName", L"val Good = s 'x' } 'a" + std::wstring(1, L'\0') + L"b' { "},
};

class RegistrarBrokenScript : public Registrar, public testing::WithParamInterface<BrokenScript> {};

TEST_P(RegistrarBrokenScript, FailsAndWritesNothing)
{
    ComLib::Registrar registrar;
    EXPECT_EQ(kInvalidScript, registrar.RunScript(InlineScript(GetParam().values), true));
    // Checks the whole test key and not just Paths, because the enclosing NoRemove keys must not
    // be created either.
    EXPECT_FALSE(m_testKey.Exists());
}

INSTANTIATE_TEST_SUITE_P(Registrar, RegistrarBrokenScript, testing::ValuesIn(kBrokenScripts), TestSupport::RowName());

TEST_F(Registrar, UnknownRootFails)
{
    ComLib::Registrar registrar;
    // The rest of the script is well formed, so the root name alone causes the failure.
    EXPECT_EQ(kInvalidScript, registrar.RunScript(L"HKXX { Key }", true));
}

}  // namespace
