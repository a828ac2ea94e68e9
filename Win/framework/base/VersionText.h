// The short text of a four-part version: major and minor joined by "."; then "." and the
// build unless build and revision are both 0; then "." and the revision unless it is 0. So
// 11.0.25.0 reads "11.0.25", 11.0.0.0 "11.0" and 11.0.0.3 "11.0.0.3".
// The rule is written only here. The code applies it to the version of a file; configuring
// the build compiles it for the product's own version (cmake/ProductVersion.cmake), which
// is why it is a constant expression on a fixed buffer, without Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Util {

class VersionText {
public:
    constexpr VersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision)
    {
        AppendNumber(major);
        Append('.');
        AppendNumber(minor);
        if (build != 0 || revision != 0) {
            Append('.');
            AppendNumber(build);
        }
        if (revision != 0) {
            Append('.');
            AppendNumber(revision);
        }
    }

    // Ends with a null character.
    constexpr const char* Chars() const { return m_chars; }
    constexpr std::size_t Length() const { return m_length; }

private:
    constexpr void Append(char c) { m_chars[m_length++] = c; }

    constexpr void AppendNumber(std::uint16_t number)
    {
        char digits[kMostDigits] = {};
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number = static_cast<std::uint16_t>(number / 10);
        } while (number != 0);
        while (count != 0)
            Append(digits[--count]);
    }

    static constexpr std::size_t kMostDigits = 5;  // 65535
    // Four numbers, three dots and the null character.
    char m_chars[4 * kMostDigits + 3 + 1] = {};
    std::size_t m_length = 0;
};

}  // namespace Util
