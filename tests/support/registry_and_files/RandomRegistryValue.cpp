#include "RandomRegistryValue.h"

namespace TestSupport {

namespace {

constexpr DWORD kStringBufferBytes = 20000;
constexpr std::size_t kLargestValue = 100000;

DWORD RandomType(RandomInput& random)
{
    static const std::vector<DWORD> kTypes = {
        REG_NONE, REG_SZ,       REG_EXPAND_SZ, REG_BINARY,        REG_DWORD, REG_DWORD_BIG_ENDIAN,
        REG_LINK, REG_MULTI_SZ, REG_QWORD,     REG_RESOURCE_LIST, 0x1234,    0xFFFFFFFF};
    // Half of them the types the readers accept.
    if (random.Chance(50))
        return random.Pick(std::vector<DWORD>{REG_SZ, REG_EXPAND_SZ, REG_DWORD});
    return random.Pick(kTypes);
}

std::size_t RandomSize(RandomInput& random)
{
    switch (random.Below(6)) {
    case 0: return random.Below(9);
    case 1: return 4;
    case 2: return random.Between(kStringBufferBytes - 8, kStringBufferBytes + 8);
    case 3: return random.Between(9990, 10010);
    case 4: return random.Below(200);
    default: return random.Between(0, kLargestValue);
    }
}

// UTF-16 text of `byteCount` bytes: printable units, sometimes a NUL inside, and mostly
// a NUL as the last whole unit.
std::vector<BYTE> TextLikeData(RandomInput& random, std::size_t byteCount)
{
    std::vector<BYTE> data(byteCount);
    for (std::size_t i = 0; i + 1 < byteCount; i += 2) {
        const wchar_t unit = random.Chance(1) ? L'\0' : static_cast<wchar_t>(random.Between(0x20, 0x17F));
        data[i] = static_cast<BYTE>(unit & 0xFF);
        data[i + 1] = static_cast<BYTE>(unit >> 8);
    }
    if (byteCount >= 2 && random.Chance(75)) {
        const std::size_t last = (byteCount / 2 - 1) * 2;
        data[last] = 0;
        data[last + 1] = 0;
    }
    return data;
}

}  // namespace

RandomRegistryValue MakeRandomRegistryValue(RandomInput& random)
{
    RandomRegistryValue value{RandomType(random), {}};
    const std::size_t size = RandomSize(random);
    if (random.Chance(50)) {
        value.data = TextLikeData(random, size);
    } else {
        const std::vector<unsigned char> bytes = random.Bytes(size);
        value.data.assign(bytes.begin(), bytes.end());
    }
    return value;
}

void WriteRandomRegistryValue(const ScratchRegistryKey& key, const std::wstring& name,
                              const RandomRegistryValue& value)
{
    std::vector<BYTE> guarded = value.data;
    guarded.insert(guarded.end(), {'x', 'x', 'x'});
    key.Write(name, value.type, guarded.data(), static_cast<DWORD>(value.data.size()));
}

ExpectedStringRead ExpectStringRead(const RandomRegistryValue& value)
{
    using Outcome = ExpectedStringRead::Outcome;
    // The query fails before the type is looked at.
    const std::size_t size = value.data.size();
    if (size > kStringBufferBytes)
        return {Outcome::TooLarge, L"", false};
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        return {Outcome::NotUsable, L"", false};
    // The text up to the first NUL unit, or all whole units.
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(value.data[i] | (value.data[i + 1] << 8));
        if (unit == L'\0')
            break;
        text += unit;
    }
    if (size == 0)
        return {Outcome::Text, L"", false};
    if (size % 2 != 0)
        return {Outcome::NotUsable, L"", false};
    const bool terminated = value.data[size - 2] == 0 && value.data[size - 1] == 0;
    if (!terminated)
        return {Outcome::NotUsable, text, true};
    return {Outcome::Text, text, false};
}

std::string DescribeRandomRegistryValue(const RandomRegistryValue& value)
{
    return DescribeRandomInput("type " + std::to_string(value.type) + ", data", value.data.data(), value.data.size());
}

}  // namespace TestSupport
