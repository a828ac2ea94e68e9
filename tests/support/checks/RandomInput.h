// Random inputs for the tests that feed code with many generated cases: one fixed seed,
// so that a failure repeats on the next run, and the failing input written out in
// hexadecimal for the failure message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace TestSupport {

// Every random test starts its own generator from this seed; failure messages name it.
inline constexpr std::uint32_t kRandomInputSeed = 0x5EED2024;

class RandomInput {
public:
    RandomInput() : m_engine(kRandomInputSeed) {}

    // Uniform in [0, bound); bound must not be 0.
    std::size_t Below(std::size_t bound);
    // Uniform in [low, high].
    std::size_t Between(std::size_t low, std::size_t high);
    // True with the chance `percent` in 100.
    bool Chance(unsigned percent);
    std::vector<unsigned char> Bytes(std::size_t count);
    template <typename T>
    const T& Pick(const std::vector<T>& choices)
    {
        return choices[Below(choices.size())];
    }

private:
    std::mt19937 m_engine;
};

// "seed 0x5eed2024", for the message of a failed check.
std::string RandomSeedText();
// "seed 0x5eed2024, <what> (3 bytes): 41 ff 42" - for the message of a failed check.
std::string DescribeRandomInput(const std::string& what, const void* data, std::size_t byteCount);
std::string HexBytes(const void* data, std::size_t byteCount);
std::string HexUnits(const std::wstring& units);

}  // namespace TestSupport
