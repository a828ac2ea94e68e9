/*
 * Draws all values from one fixed-seed engine and formats inputs for failure messages. Results
 * depend on the order of calls: one draw added or removed changes those after it.
 */
#include "RandomInput.h"

#include <cstdio>

namespace TestSupport {

std::size_t RandomInput::Below(std::size_t bound)
{
    // The distribution includes both ends, hence bound - 1; a bound of 0 would wrap round to the
    // largest size_t.
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_engine);
}

std::size_t RandomInput::Between(std::size_t low, std::size_t high)
{
    return std::uniform_int_distribution<std::size_t>(low, high)(m_engine);
}

bool RandomInput::Chance(unsigned percent)
{
    // Below(100) yields 0 to 99, so 0 percent is never true and 100 always is.
    return Below(100) < percent;
}

std::vector<unsigned char> RandomInput::Bytes(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    // The standard distribution does not support character types, so it draws unsigned and
    // narrows.
    std::uniform_int_distribution<unsigned> byte(0, 0xFF);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(byte(m_engine));
    return bytes;
}

std::string HexBytes(const void* data, std::size_t byteCount)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string hex;
    char digits[4];
    for (std::size_t i = 0; i < byteCount; ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02x" : " %02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

std::string HexUnits(const std::wstring& units)
{
    std::string hex;
    char digits[8];
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The mask keeps each unit to four digits, which `digits` has room for: L"A\n" gives "0041
        // 000a".
        std::snprintf(digits, sizeof(digits), i == 0 ? "%04x" : " %04x", static_cast<unsigned>(units[i]) & 0xFFFF);
        hex += digits;
    }
    return hex;
}

std::string RandomSeedText()
{
    char seed[32];
    std::snprintf(seed, sizeof(seed), "seed 0x%08x", static_cast<unsigned>(kRandomInputSeed));
    return seed;
}

std::string DescribeRandomInput(const std::string& what, const void* data, std::size_t byteCount)
{
    // Long inputs (registry values of up to 100,000 bytes) are cut to their start.
    constexpr std::size_t kShownBytes = 256;
    // For 300 bytes the text states 300, shows the first 256 and ends in " ...".
    std::string text = RandomSeedText() + ", " + what + " (" + std::to_string(byteCount) +
                       " bytes): " + HexBytes(data, byteCount < kShownBytes ? byteCount : kShownBytes);
    if (byteCount > kShownBytes)
        text += " ...";
    return text;
}

}  // namespace TestSupport
