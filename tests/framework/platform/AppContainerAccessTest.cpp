#include "base/ErrorText.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "platform/AppContainerAccess.h"
#include "support/checks/ExpectThrows.h"
#include "support/checks/NamedRow.h"
#include "support/registry_and_files/ScratchFolder.h"
#include "support/wine/Wine.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Util::EffectiveRightsQuery;
using Util::ObjectSecurity;

constexpr DWORD kCapabilityLookupError = 8519;

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    // A failed conversion leaves no text to copy or free; the placeholder then shows up in the
    // failed comparison.
    if (!::ConvertSidToStringSidW(sid, &text))
        return L"<no SID>";
    // The text is copied first because the API's buffer has to go back through LocalFree.
    const std::wstring result = text;
    ::LocalFree(text);
    return result;
}

// One trustee as the rights query saw it.
struct SeenTrustee {
    TRUSTEE_FORM form;
    TRUSTEE_TYPE type;
    std::wstring name;  // the name, or the SID's text
    bool multiple;
    // Borrowed, and kept for comparing addresses; it is not to be read once the record it came
    // from is gone.
    PACL dacl;
};

// Answers the two rights queries (the group's first, the capability's second) as told,
// and records what it was asked.
struct ScriptedRights {
    DWORD groupError;
    ACCESS_MASK groupRights;
    DWORD capabilityError;
    ACCESS_MASK capabilityRights;
};

// Returns a stateful query: the call counter lives inside the lambda, so a copy of the query
// carries on from its own count. `script` is copied in, but `seen` is a bare pointer and must
// outlive the query.
EffectiveRightsQuery Answering(const ScriptedRights& script, std::vector<SeenTrustee>* seen = nullptr)
{
    return [script, seen, calls = 0](PACL dacl, TRUSTEE_W& trustee, ACCESS_MASK& rights) mutable {
        // For a SID trustee ptstrName really points to a binary SID, so it must be converted and
        // not read as a string. Storing text also keeps the row valid after the caller's trustee
        // is gone.
        if (seen)
            seen->push_back({trustee.TrusteeForm, trustee.TrusteeType,
                             trustee.TrusteeForm == TRUSTEE_IS_SID ? SidText(trustee.ptstrName) : trustee.ptstrName,
                             trustee.pMultipleTrustee != nullptr, dacl});
        // The first call sees 0 and answers for the group; the second sees 1 and answers for the
        // capability, as does any later call.
        const bool group = calls++ == 0;
        rights = group ? script.groupRights : script.capabilityRights;
        return group ? script.groupError : script.capabilityError;
    };
}

class AppContainerAccessTest : public testing::Test {
protected:
    // Must stay declared before m_file: members are initialised in declaration order, and m_file
    // is written through this folder.
    TestSupport::ScratchFolder m_folder{L"VantrelAppContainerTest"};
    const std::wstring m_file = m_folder.WriteFile(L"tablinx.dll", "module");
};

TEST_F(AppContainerAccessTest, RecordReadsTheFilesDacl)
{
    const ObjectSecurity security(m_file);
    ASSERT_NE(nullptr, security.GetDacl());
    EXPECT_TRUE(::IsValidAcl(security.GetDacl()));
    EXPECT_FALSE(security.HasModifiedDACL());
}

TEST_F(AppContainerAccessTest, MissingFileFailsWithItsPathAndFileNotFound)
{
    // The folder exists and just the file is absent, which gives ERROR_FILE_NOT_FOUND; an absent
    // folder would give ERROR_PATH_NOT_FOUND.
    const std::wstring missing = m_folder.Path() + L"\\missing.dll";
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::exception>(
        [&] { Util::GrantAppContainerAccess(missing); },
        Util::FormatErrorText(L"Failed to get object security for file " + missing, ERROR_FILE_NOT_FOUND)));
}

TEST_F(AppContainerAccessTest, PathCharactersOutsideTheAnsiCodePageShowAsQuestionMarks)
{
    const std::wstring missing = m_folder.Path() + L"\\\u0416\u0438\u0437\u043D\u044C.dll";
    // The five Cyrillic letters become five question marks in the narrow message. The lookup still
    // goes by the real name, as the file-not-found code shows: a question mark is not legal in a
    // file name.
    const std::wstring shown = m_folder.Path() + L"\\?????.dll";
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::exception>(
        [&] { ObjectSecurity security(missing); },
        Util::FormatErrorText(L"Failed to get object security for file " + shown, ERROR_FILE_NOT_FOUND)));
}

TEST_F(AppContainerAccessTest, GrantOnAFileUsesTheSystemsRightsQuery)
{
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << TestSupport::kWineAppContainerGrantGap;
    Util::GrantAppContainerAccess(m_file);
    // A second record reads the file again, so the check sees what was stored on disk and not the
    // state of the granting code.
    ObjectSecurity after(m_file);
    EXPECT_TRUE(Util::HasReadExecute(after.GetAppContainerRights(Util::QueryEffectiveRightsFromAcl)));
}

TEST_F(AppContainerAccessTest, AsksForTheGroupByNameAndTheCapabilityBySid)
{
    ObjectSecurity security(m_file);
    std::vector<SeenTrustee> seen;
    security.GetAppContainerRights(Answering({0, 0, 0, 0}, &seen));
    // Has to be fatal, because the checks below index both elements.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(TRUSTEE_IS_NAME, seen[0].form);
    EXPECT_EQ(TRUSTEE_IS_WELL_KNOWN_GROUP, seen[0].type);
    EXPECT_EQ(L"ALL APPLICATION PACKAGES", seen[0].name);
    EXPECT_FALSE(seen[0].multiple);
    EXPECT_EQ(TRUSTEE_IS_SID, seen[1].form);
    EXPECT_EQ(L"S-1-15-3-4096", seen[1].name);
    // Compares addresses: both queries must be handed the record's own DACL, not a copy.
    EXPECT_EQ(security.GetDacl(), seen[0].dacl);
    EXPECT_EQ(security.GetDacl(), seen[1].dacl);
}

struct DecisionCase : TestSupport::NamedRow {
    ScriptedRights answers;
    // Whether the record must report a modified DACL afterwards.
    bool writes;
    DWORD failure;  // the error of "Failed to get effective rights", 0 for none
};

// The needed rights are both masks together: 0x120089 | 0x1200A0 = 0x1200A9.
constexpr ACCESS_MASK kRead = FILE_GENERIC_READ;        // 0x120089
constexpr ACCESS_MASK kExecute = FILE_GENERIC_EXECUTE;  // 0x1200A0

// The two answers are combined before the test for 0x1200A9, so read from the group and execute
// from the capability suffice, while 0x1200A8 from both still lacks the lowest bit and causes a
// write. Some lookup errors count as full rights and so prevent a write; others throw. In the last
// row the group alone has enough, yet the capability's error still fails the grant, so the second
// query is not skipped.
const DecisionCase kDecisions[] = {
    {"GroupMayAlready", {0, 0x1200A9, 0, 0}, false, 0},
    {"CapabilityMayAlready", {0, 0, 0, 0x1200A9}, false, 0},
    {"ReadForOneExecuteForTheOther", {0, kRead, 0, kExecute}, false, 0},
    {"MoreThanNeeded", {0, FILE_ALL_ACCESS, 0, 0}, false, 0},
    {"NeitherMay", {0, 0, 0, 0}, true, 0},
    {"BothMayOnlyRead", {0, kRead, 0, kRead}, true, 0},
    {"OneBitMissing", {0, 0x1200A8, 0, 0x1200A8}, true, 0},
    {"GroupAccessDeniedCountsAsAll", {ERROR_ACCESS_DENIED, 0, 0, 0}, false, 0},
    {"GroupNameNotMappedCountsAsAll", {ERROR_NONE_MAPPED, 0, 0, 0}, false, 0},
    {"CapabilityError8519CountsAsAll", {0, 0, kCapabilityLookupError, 0}, false, 0},
    {"CapabilityAccessDeniedCountsAsAll", {0, 0, ERROR_ACCESS_DENIED, 0}, false, 0},
    {"GroupStubErrorFails", {ERROR_INVALID_FUNCTION, 0, 0, 0}, false, ERROR_INVALID_FUNCTION},
    {"CapabilityInvalidParameterFails", {0, 0x1200A9, ERROR_INVALID_PARAMETER, 0}, false, ERROR_INVALID_PARAMETER},
};

// Takes WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class GrantDecisionTest : public AppContainerAccessTest, public testing::WithParamInterface<DecisionCase> {};

TEST_P(GrantDecisionTest, WritesOnlyWhenTheRightsAreMissing)
{
    const DecisionCase& row = GetParam();
    ObjectSecurity security(m_file);
    const auto grant = [&] { Util::GrantAppContainerAccess(security, Answering(row.answers)); };
    if (row.failure != 0)
        EXPECT_TRUE(TestSupport::ThrowsWithText<std::exception>(
            grant, Util::FormatErrorText(L"Failed to get effective rights", row.failure)));
    else
        EXPECT_NO_THROW(grant());
    // Checked after a throw as well: a failed query must leave the record unmodified.
    EXPECT_EQ(row.writes, security.HasModifiedDACL());
}

INSTANTIATE_TEST_SUITE_P(AppContainerAccess, GrantDecisionTest, testing::ValuesIn(kDecisions),
                         TestSupport::RowName());

// A descriptor without a DACL, or with a null one, lets everyone do everything. A grant
// that wrote its one entry there would lock every user out of the file.
struct MissingDaclCase : TestSupport::NamedRow {
    bool nullDaclPresent;
};

const MissingDaclCase kMissingDacls[] = {
    {"NoDacl", false},
    {"NullDacl", true},
};

// Builds the descriptor in absolute form, then flattens it to the self-relative form, which holds
// offsets instead of pointers and so can live in a byte vector. An empty result means the
// conversion failed.
std::vector<BYTE> SelfRelativeDescriptorWithoutDacl(bool nullDaclPresent)
{
    SECURITY_DESCRIPTOR absolute = {};
    ::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    // Sets the "DACL present" flag with a null pointer. Without this call the flag stays clear,
    // which is the other way to have no DACL.
    if (nullDaclPresent)
        ::SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE);
    // The first conversion has no buffer and is expected to fail; it is made for the size it
    // leaves behind.
    DWORD size = 0;
    ::MakeSelfRelativeSD(&absolute, nullptr, &size);
    std::vector<BYTE> descriptor(size);
    if (!::MakeSelfRelativeSD(&absolute, descriptor.data(), &size))
        descriptor.clear();
    return descriptor;
}

class MissingDaclTest : public AppContainerAccessTest, public testing::WithParamInterface<MissingDaclCase> {};

TEST_P(MissingDaclTest, FileIsLeftAloneWhateverTheRightsQuerySays)
{
    std::vector<BYTE> descriptor = SelfRelativeDescriptorWithoutDacl(GetParam().nullDaclPresent);
    ASSERT_FALSE(descriptor.empty());
    ObjectSecurity security(m_file, std::move(descriptor));
    // Confirms that the supplied descriptor is in use: the scratch file's own DACL is not null.
    ASSERT_EQ(nullptr, security.GetDacl());

    // A query that finds no rights for either trustee in the missing DACL.
    Util::GrantAppContainerAccess(security, Answering({0, 0, 0, 0}));
    EXPECT_FALSE(security.HasModifiedDACL());
}

INSTANTIATE_TEST_SUITE_P(AppContainerAccess, MissingDaclTest, testing::ValuesIn(kMissingDacls),
                         TestSupport::RowName());

TEST_F(AppContainerAccessTest, RecordWritesOnceAndRefusesASecondGrant)
{
    ObjectSecurity security(m_file);
    // One query serves both grants. Its counter may run past two, which does not matter because
    // both scripted answers are alike.
    const EffectiveRightsQuery lacking = Answering({0, 0, 0, 0});
    Util::GrantAppContainerAccess(security, lacking);
    ASSERT_TRUE(security.HasModifiedDACL());
    EXPECT_TRUE(TestSupport::ThrowsWithText<std::runtime_error>(
        [&] { Util::GrantAppContainerAccess(security, lacking); }, "!m_hasModifiedDACL"));
}

// The ACEs of `dacl` that name `sid`.
std::vector<ACCESS_ALLOWED_ACE*> EntriesFor(PACL dacl, PSID sid)
{
    // The pointers lead into `dacl` itself, so they are valid only as long as its memory is.
    std::vector<ACCESS_ALLOWED_ACE*> entries;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        // The SID is stored inline at the end of the entry, so the address of SidStart is the SID.
        // Deny entries share this layout and would be listed too, which is why a caller checks
        // AceType.
        if (::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ::EqualSid(&ace->SidStart, sid))
            entries.push_back(ace);
    }
    return entries;
}

TEST_F(AppContainerAccessTest, NewDaclKeepsTheEntriesAndAddsReadExecuteForTheSid)
{
    const ObjectSecurity security(m_file);
    const auto sid = Util::GetIEAppContainerSid();
    // Owns the new ACL; `dacl` and `entries` below merely point into it, so it has to outlive
    // them.
    const Util::AutoLocalMemory newDacl = Util::BuildDaclWithReadExecute(security.GetDacl(), sid->Get());
    const PACL dacl = static_cast<PACL>(newDacl.Get());
    ASSERT_NE(nullptr, dacl);
    // One more entry is right because a fresh scratch file is expected to have none for this SID;
    // an existing allow entry would be merged and leave the count unchanged.
    EXPECT_EQ(security.GetDacl()->AceCount + 1, dacl->AceCount);
    const auto entries = EntriesFor(dacl, sid->Get());
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, entries[0]->Header.AceType);
    // These flags pass the entry on to files and subfolders when the DACL is put on a folder; on a
    // plain file they have no effect.
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, entries[0]->Header.AceFlags);
    EXPECT_EQ(0x1200A9u, entries[0]->Mask);
}

// An allow entry for the same SID gains the rights instead of getting a twin. Wine's
// SetEntriesInAclW appends a second entry instead.
TEST_F(AppContainerAccessTest, ExistingEntryForTheSidGainsTheRights)
{
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << "Wine's SetEntriesInAclW appends instead of merging";
    const ObjectSecurity security(m_file);
    const auto sid = Util::GetIEAppContainerSid();
    const Util::AutoLocalMemory once = Util::BuildDaclWithReadExecute(security.GetDacl(), sid->Get());
    // Starts from the first result, so the SID already has its entry and a merge must leave a
    // single one with the same mask.
    const Util::AutoLocalMemory twice = Util::BuildDaclWithReadExecute(static_cast<PACL>(once.Get()), sid->Get());
    const auto entries = EntriesFor(static_cast<PACL>(twice.Get()), sid->Get());
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(0x1200A9u, entries[0]->Mask);
}

TEST(AppContainerSid, IsTheInternetExplorerCapability)
{
    const auto sid = Util::GetIEAppContainerSid();
    ASSERT_TRUE(sid->IsValid());
    EXPECT_EQ(L"S-1-15-3-4096", SidText(sid->Get()));
}

TEST(AbsoluteSecurityDescriptor, IsAnEmptyDescriptorOfMinimumSize)
{
    const auto descriptor = Util::CreateAbsoluteSecurityDescriptor();
    ASSERT_TRUE(descriptor->IsValid());
    // The exact size is known to LocalSize because the descriptor sits in a LocalAlloc block of
    // its own.
    EXPECT_EQ(static_cast<SIZE_T>(SECURITY_DESCRIPTOR_MIN_LENGTH), ::LocalSize(descriptor->Get()));
    EXPECT_TRUE(::IsValidSecurityDescriptor(descriptor->Get()));
    // Starts as TRUE so that the FALSE expected below must come from the call. Absent is not the
    // same as a null DACL, which would report present.
    BOOL present = TRUE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor->Get(), &present, &dacl, &defaulted));
    EXPECT_FALSE(present);
}

}  // namespace
