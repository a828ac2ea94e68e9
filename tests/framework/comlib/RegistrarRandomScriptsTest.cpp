// The registrar fed with random mutations of the add-on's registry script (resource 110
// of this program, the add-on's own file): each mutation is registered in full, exactly
// as the script describes, or refused with nothing written.
//
// A mutation may name any root and any key, so the four roots are redirected for this
// process (RegOverridePredefKey) to scratch keys below
// HKCU\Software\VantrelTests\RegistrarScripts-<process id>.
#include "comlib/Registrar.h"
#include "comlib/RegistryScript.h"
#include "support/checks/RandomInput.h"
#include "support/registry_and_files/PerProcessName.h"
#include "support/registry_and_files/ScratchRegistryKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TestSupport::RandomInput;

const std::wstring kScratchPath = TestSupport::PerProcessName(L"Software\\VantrelTests\\RegistrarScripts");
constexpr UINT kAddOnScriptResource = 110;
// The one code with which the registrar may refuse a mutation.
const HRESULT kInvalidScript = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Given to the registrar and also used to work out the expected result, so both sides replace the
// same names.
const ComLib::ScriptReplacements kReplacements = {
    {L"BHOCLSID", L"{F1F69322-008F-4895-B2BF-AD194219825A}"},
    {L"BHONAME", L"Vantrel Professional"},
};
// The apostrophe matters: it is also the script's quote character, so the replacement for quoted
// text needs it doubled.
const wchar_t kModulePath[] = L"C:\\Program Files (x86)\\Corvane Limited\\Vantrel's\\tablinx.dll";

struct RedirectedRoot {
    HKEY root;
    const wchar_t* name;
};
// The order counts: index i here also stands for m_redirected[i] in the fixture and roots[i] in
// ExpectedLines.
const RedirectedRoot kRoots[] = {
    {HKEY_CLASSES_ROOT, L"HKCR"},
    {HKEY_CURRENT_USER, L"HKCU"},
    {HKEY_LOCAL_MACHINE, L"HKLM"},
    {HKEY_USERS, L"HKU"},
};

// Gives an empty string if the resource is missing, which the test's first check then reports. The
// bytes belong to the loaded program and need no freeing.
std::wstring ScriptResource()
{
    HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kAddOnScriptResource), L"REGISTRY");
    const char* bytes = resource ? static_cast<const char*>(::LockResource(::LoadResource(nullptr, resource)))
                                 : nullptr;
    if (!bytes)
        return L"";
    // The size comes from the resource, since its data need not end with a null. Widening byte by
    // byte is right for ASCII only.
    return std::wstring(bytes, bytes + ::SizeofResource(nullptr, resource));  // ASCII text
}

// Both the registry lines and the model go through this function, so names that differ only in
// case count as equal on both sides.
std::wstring Upper(std::wstring text)
{
    if (!text.empty())
        ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// One line per key and per value, in a form the registry and the model both give:
//   K HKCR\CLSID\{...}
//   V HKCR\CLSID\{...}\InprocServer32|THREADINGMODEL|1|41 00 70 00 ...
// Names are compared without letter case, as the registry compares them.
std::wstring KeyLine(const std::wstring& path)
{
    return L"K " + Upper(path);
}
// The type is written as its number, so a REG_SZ and a REG_DWORD with equal bytes still differ.
std::wstring ValueLine(const std::wstring& path, const std::wstring& name, DWORD type, const BYTE* data,
                       std::size_t count)
{
    const std::string hex = TestSupport::HexBytes(data, count);
    return L"V " + Upper(path) + L"|" + Upper(name) + L"|" + std::to_wstring(type) + L"|" +
           std::wstring(hex.begin(), hex.end());
}

// ---- What the registry holds ------------------------------------------------------------

void ReadTree(HKEY key, const std::wstring& path, std::vector<std::wstring>& lines)
{
    // The name lengths are in characters without the terminator, the data length in bytes. Buffers
    // built from them fit every entry as long as nobody writes to the key meanwhile.
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0, longestData = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                           &longestValueName, &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        // The model never makes such a line, so an unreadable key fails the comparison instead of
        // passing unseen.
        lines.push_back(L"unreadable " + path);
        return;
    }
    for (DWORD i = 0; i < values; ++i) {
        std::wstring name(longestValueName + 1, L'\0');
        // The extra bytes keep the buffer from being empty when no value has data. They do not
        // reach the line, which uses the size that the call returns.
        std::vector<BYTE> data(longestData + 2);
        // Set again for each value, because the call replaces the room available with the length
        // used; carried over, a short name would leave too little room for a longer one.
        DWORD nameLength = longestValueName + 1, type = 0, dataSize = static_cast<DWORD>(data.size());
        if (::RegEnumValueW(key, i, &name[0], &nameLength, nullptr, &type, data.data(), &dataSize) == ERROR_SUCCESS)
            lines.push_back(ValueLine(path, name.substr(0, nameLength), type, data.data(), dataSize));
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        std::wstring name(longestSubkey + 1, L'\0');
        DWORD nameLength = longestSubkey + 1;
        if (::RegEnumKeyExW(key, i, &name[0], &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        // Cuts off the unused nulls, which would otherwise end up inside the path.
        name.resize(nameLength);
        const std::wstring subPath = path + L"\\" + name;
        // Written before the key is opened, so a key that cannot be opened still appears. The root
        // itself gets no line.
        lines.push_back(KeyLine(subPath));
        HKEY subkey = nullptr;
        if (::RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &subkey) == ERROR_SUCCESS) {
            ReadTree(subkey, subPath, lines);
            ::RegCloseKey(subkey);
        }
    }
}

// ---- What the script describes, written into a model of the registry ------------------------

struct ModelKey {
    // Keeps the spelling of the first creation; comparisons go through Upper.
    std::wstring name;
    std::vector<ComLib::RegistryScriptValue> values;
    // Adding an element may move the others, so pointers to subkeys do not survive a push_back
    // here.
    std::vector<ModelKey> subkeys;

    // Gives null if there is no such child. The pointer is good until this key's subkeys change.
    ModelKey* Find(const std::wstring& child)
    {
        for (ModelKey& k : subkeys) {
            if (Upper(k.name) == Upper(child))
                return &k;
        }
        return nullptr;
    }
};

// Splits at each backslash and keeps empty parts: A\B gives A and B, while A\\B gives A, an empty
// part and B. Even an empty path gives one part, so callers may use back().
std::vector<std::wstring> PathComponents(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(L'\\', start);
        // For the last part `end` is npos, and the oversized length makes substr take all that is
        // left.
        parts.push_back(path.substr(start, end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

// Removes the last key of the path with everything below it. The keys above are only looked up,
// never created, so a missing one means there is nothing to remove.
void RemovePath(ModelKey& parent, const std::wstring& path)
{
    const std::vector<std::wstring> parts = PathComponents(path);
    ModelKey* key = &parent;
    for (std::size_t i = 0; i + 1 < parts.size() && key; ++i)
        key = key->Find(parts[i]);
    if (!key)
        return;
    const std::wstring last = Upper(parts.back());
    key->subkeys.erase(std::remove_if(key->subkeys.begin(), key->subkeys.end(),
                                      [&](const ModelKey& k) { return Upper(k.name) == last; }),
                       key->subkeys.end());
}

// Walks down the path and adds the keys that are missing. The reference may become invalid when
// its parent gets another subkey.
ModelKey& CreatePath(ModelKey& parent, const std::wstring& path)
{
    ModelKey* key = &parent;
    for (const std::wstring& part : PathComponents(path)) {
        ModelKey* child = key->Find(part);
        if (!child) {
            key->subkeys.push_back(ModelKey{part, {}, {}});
            // Taken after the push_back, which may have moved the elements.
            child = &key->subkeys.back();
        }
        key = child;
    }
    return *key;
}

// A key holds one value per name, so a later value replaces the earlier one whole, with its type
// and data.
void SetValue(ModelKey& key, const ComLib::RegistryScriptValue& value)
{
    for (ComLib::RegistryScriptValue& existing : key.values) {
        if (Upper(existing.name) == Upper(value.name)) {
            existing = value;
            return;
        }
    }
    key.values.push_back(value);
}

// Applies a script key in a fixed order: removal, the key, its values, its subkeys. ForceRemove
// therefore also drops what an earlier part of the same script wrote there.
void Register(ModelKey& parent, const ComLib::RegistryScriptKey& key)
{
    if (key.removal == ComLib::RegistryScriptKey::Removal::ForceRemove)
        RemovePath(parent, key.name);
    // Stays valid through the loops below, because they add keys under `created` and none beside
    // it.
    ModelKey& created = CreatePath(parent, key.name);
    for (const ComLib::RegistryScriptValue& value : key.values)
        SetValue(created, value);
    for (const ComLib::RegistryScriptKey& subkey : key.subkeys)
        Register(created, subkey);
}

void ModelLines(const ModelKey& key, const std::wstring& path, std::vector<std::wstring>& lines)
{
    for (const ComLib::RegistryScriptValue& value : key.values) {
        if (value.type == REG_DWORD) {
            // A number is stored as four bytes, lowest first: 7 gives 07 00 00 00.
            lines.push_back(ValueLine(path, value.name, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number), 4));
        } else {
            // The terminator belongs to the stored data: the text A gives 41 00 00 00, four bytes.
            lines.push_back(ValueLine(path, value.name, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                                      (value.text.size() + 1) * sizeof(wchar_t)));
        }
    }
    for (const ModelKey& subkey : key.subkeys) {
        lines.push_back(KeyLine(path + L"\\" + subkey.name));
        ModelLines(subkey, path + L"\\" + subkey.name, lines);
    }
}

// ---- Mutations ------------------------------------------------------------------------------

// Pieces of the script language and of what breaks it, inserted at random places.
// clang-format off
const std::vector<std::wstring> kInsertions = {
    L"{", L"}", L"=", L" s ", L" d ", L"'", L"''", L"%", L"%%", L"%Module%", L"%BHOCLSID%", L"%Nothing%",
    L" val ", L"NoRemove ", L"ForceRemove ", L"HKCU", L"HKLM", L"HKU ", L"HKEY_CLASSES_ROOT", L"\\", L"\\\\",
    L" ", L"\r\n", std::wstring(1, L'\0'), L"\u00E9", L"0x", L"'4294967296'", L"'0xFFFFFFFF'", L"'12'", L"''''",
    L" '' ", L" Key ", std::wstring(300, L'k'),
};
// clang-format on

std::wstring Mutate(RandomInput& random, std::wstring script)
{
    // The changes build on one another, each working on the result of the one before.
    const std::size_t count = random.Between(1, 4);
    for (std::size_t m = 0; m < count; ++m) {
        // The + 1 allows the position behind the last character, where an insertion appends and a
        // deletion removes nothing.
        const std::size_t at = random.Below(script.size() + 1);
        switch (random.Below(4)) {
        case 0:  // delete a piece
            // May ask for more than is left; erase stops at the end of the script, as does substr
            // below.
            script.erase(at, random.Between(1, 20));
            break;
        case 1:  // insert a piece of the language
            script.insert(at, random.Pick(kInsertions));
            break;
        case 2: {  // repeat a piece of the script somewhere
            const std::size_t from = random.Below(script.size() + 1);
            const std::wstring piece = script.substr(from, random.Between(1, 80));
            script.insert(at, piece);
            break;
        }
        default:  // change one character
            // Behind the last character there is nothing to change, so this step then leaves the
            // script as it is. Half of the replacements are printable characters, the others the
            // first character of an insertion, which may be a null.
            if (at < script.size())
                script[at] = static_cast<wchar_t>(random.Chance(50) ? random.Between(0x20, 0x7E)
                                                                    : random.Pick(kInsertions)[0]);
            break;
        }
    }
    return script;
}

// Makes the script printable for a failure message: line feeds stay, while other control
// characters and all beyond ASCII become dots.
std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
        narrow += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == L'\n' ? '\n' : '.';
    return narrow;
}

// Points the four roots at scratch keys for the length of a test and reads back what was written
// there.
class RegistrarRandomScripts : public testing::Test {
protected:
    void SetUp() override
    {
        // All scratch keys are opened before the first redirection. They are reached through
        // HKEY_CURRENT_USER, which is itself redirected, so opening them later would look for the
        // path inside a scratch key.
        for (const RedirectedRoot& root : kRoots) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, (kScratchPath + L"\\" + root.name).c_str(),
                                                       0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
            m_redirected.push_back(key);
        }
        for (std::size_t i = 0; i < m_redirected.size(); ++i) {
            ASSERT_EQ(ERROR_SUCCESS, ::RegOverridePredefKey(kRoots[i].root, m_redirected[i]));
            // Nothing may run against the real roots: a key made through the root must
            // land in its scratch key.
            HKEY probe = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(kRoots[i].root, L"RedirectionProbe", 0, nullptr, 0, KEY_READ,
                                                       nullptr, &probe, nullptr));
            ::RegCloseKey(probe);
            // The probe was made through the root and is deleted through the scratch key, which
            // succeeds only if both are the same place.
            const bool redirected = ::RegDeleteKeyW(m_redirected[i], L"RedirectionProbe") == ERROR_SUCCESS;
            // Removes the probe from where it did land before the test stops.
            if (!redirected)
                ::RegDeleteKeyW(kRoots[i].root, L"RedirectionProbe");
            // A fatal failure in SetUp skips the test body, but TearDown still runs and undoes the
            // redirections made so far.
            ASSERT_TRUE(redirected) << "the root " << testing::PrintToString(std::wstring(kRoots[i].name))
                                    << " is not redirected";
        }
    }
    void TearDown() override
    {
        // A null key gives the root its normal meaning back. This must happen before m_scratch
        // goes, since that object names its key below HKEY_CURRENT_USER.
        for (const RedirectedRoot& root : kRoots)
            ::RegOverridePredefKey(root.root, nullptr);
        for (HKEY key : m_redirected)
            ::RegCloseKey(key);
    }

    // Without a subkey name the call empties the key but keeps the key itself, so the handles and
    // the redirection stay usable for the next round.
    void ClearRoots() const
    {
        for (HKEY key : m_redirected)
            ::RegDeleteTreeW(key, nullptr);
    }
    std::vector<std::wstring> RegistryLines() const
    {
        std::vector<std::wstring> lines;
        for (std::size_t i = 0; i < m_redirected.size(); ++i)
            ReadTree(m_redirected[i], kRoots[i].name, lines);
        // The registry lists keys in its own order and the model in the script's, so both sides
        // are sorted before they are compared.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Constructed before SetUp and destroyed after TearDown, so at both times HKEY_CURRENT_USER is
    // the real root.
    TestSupport::ScratchRegistryKey m_scratch{HKEY_CURRENT_USER, kScratchPath};
    std::vector<HKEY> m_redirected;
};

// Plays the parsed script into one empty model per root. A script may name a root more than once;
// its blocks then add to the same model in script order, so a later one can replace or remove what
// an earlier one wrote.
std::vector<std::wstring> ExpectedLines(const std::vector<ComLib::RegistryScriptRoot>& script)
{
    std::vector<ModelKey> roots(std::size(kRoots));
    for (const ComLib::RegistryScriptRoot& root : script) {
        for (std::size_t i = 0; i < std::size(kRoots); ++i) {
            if (kRoots[i].root == root.root) {
                for (const ComLib::RegistryScriptKey& key : root.keys)
                    Register(roots[i], key);
            }
        }
    }
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < std::size(kRoots); ++i)
        ModelLines(roots[i], kRoots[i].name, lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(RegistrarRandomScripts, EachMutationIsRegisteredInFullOrRefusedWithNothingWritten)
{
    const std::wstring original = ScriptResource();
    // Guards the whole test: with an empty script the mutations would say little about the real
    // one.
    ASSERT_NE(std::wstring::npos, original.find(L"Browser Helper Objects")) << "the add-on's script is missing";
    ComLib::Registrar registrar;
    for (const ComLib::ScriptReplacement& replacement : kReplacements)
        registrar.AddReplacement(replacement.name, replacement.value);
    registrar.AddModuleReplacements(kModulePath);
    ComLib::ScriptReplacements allReplacements = kReplacements;
    // Written out by hand with the apostrophe doubled, so it also checks the doubling that
    // AddModuleReplacements has to do. Module_Raw keeps the path as it is.
    allReplacements.push_back({L"Module", L"C:\\Program Files (x86)\\Corvane Limited\\Vantrel''s\\tablinx.dll"});
    allReplacements.push_back({L"Module_Raw", kModulePath});

    RandomInput random;
    // Counts the rounds in which a registered tree was compared with the model.
    int registered = 0;
    for (int round = 0; round < 600; ++round) {
        const std::wstring script = Mutate(random, original);
        // Without this, keys from the round before would show up as written by this one.
        ClearRoots();
        const HRESULT result = registrar.RunScript(script, true);

        // The expectation uses the same replacement and parsing functions as a direct call, but
        // its own model of the writes. It therefore checks what is written and when a script is
        // refused, not whether the parser reads the language correctly.
        std::vector<std::wstring> expected;
        bool valid = true;
        try {
            expected =
                ExpectedLines(ComLib::ParseRegistryScript(ComLib::ApplyScriptReplacements(script, allReplacements)));
        } catch (const std::exception&) {
            // An exception from either step means the script cannot be read, so the registrar must
            // have refused it.
            valid = false;
        }
        // Carries the seed, the round and the script, so that a failure can be traced to its
        // mutation.
        const std::string context =
            TestSupport::RandomSeedText() + ", round " + std::to_string(round) + ", script:\n" + Narrow(script);
        if (FAILED(result)) {
            // An empty list means that none of the four scratch roots holds a key or a value.
            ASSERT_EQ(std::vector<std::wstring>(), RegistryLines()) << "refused, but written in part; " << context;
            ASSERT_EQ(kInvalidScript, result) << context;
            // The reverse check: a script that parses must not be refused.
            ASSERT_FALSE(valid) << context;
            continue;
        }
        ASSERT_TRUE(valid) << "registered a script that cannot be read; " << context;
        // Compares complete lists, so a missing, an extra and a changed entry all fail.
        ASSERT_EQ(expected, RegistryLines()) << context;
        ++registered;
    }
    // Mutations that keep the script valid must be among them, or the comparison above
    // was never made.
    EXPECT_GT(registered, 20);
}

}  // namespace
