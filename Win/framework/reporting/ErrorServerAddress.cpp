#include "ErrorServerAddress.h"

#include "ErrorServerSetting.h"

#include <array>
#include <cstddef>

namespace VtUI {

namespace {

// The text shifted for storage and ended by two zero bytes. A character that would be stored
// as zero would be lost when decoding, so the build fails on it.
template <std::size_t N>
constexpr std::array<unsigned char, N + 1> ShiftForStorage(const char (&text)[N])
{
    std::array<unsigned char, N + 1> stored{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        stored[i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) + kErrorServerAddressShift);
        if (stored[i] == 0)
            throw "the error server address holds a character that cannot be stored shifted";
    }
    return stored;
}

constexpr auto kStoredAddress = ShiftForStorage(VANTREL_ERROR_SERVER_URL);

std::string s_errorServerUrl =
    DecodeShiftedText(kStoredAddress.data(), kStoredAddress.size(), kErrorServerAddressShift);

}  // namespace

std::string DecodeShiftedText(const unsigned char* stored, std::size_t count, unsigned char shift)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (stored[i] == 0) {
            if (i == 0 || stored[i - 1] == 0)
                break;
            continue;
        }
        const auto original = static_cast<unsigned char>(stored[i] - shift);
        if (original != 0)
            text.push_back(static_cast<char>(original));
    }
    return text;
}

std::string GetErrorServerUrl()
{
    return s_errorServerUrl;
}

void SetErrorServerUrlForTesting(const std::string& url)
{
    s_errorServerUrl = url;
}

}  // namespace VtUI
