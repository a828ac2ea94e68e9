// Registry values of random type, size (0 to 100,000 bytes) and contents, for the tests
// that feed the framework's registry readers with whatever someone may have stored, and
// what the framework's one rule for reading a string (platform/RegistryString.h) makes
// of each: a text, nothing usable, or a value too large for its buffer.
#pragma once

#include "ScratchRegistryKey.h"

#include "support/checks/RandomInput.h"

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct RandomRegistryValue {
    DWORD type;
    std::vector<BYTE> data;
};

// Types and sizes lean towards the edges the readers test: 4-byte numbers, strings
// around the 20,000-byte buffer, terminated and unterminated texts, odd counts.
RandomRegistryValue MakeRandomRegistryValue(RandomInput& random);

// Writes the value as it is. Windows (and Wine) count a missing string terminator when
// the unit after the data happens to be NUL, so the data is written from a copy followed
// by a non-NUL unit.
void WriteRandomRegistryValue(const ScratchRegistryKey& key, const std::wstring& name,
                              const RandomRegistryValue& value);

// What a string read (a 20,000-byte buffer) must make of the value.
struct ExpectedStringRead {
    enum class Outcome {
        Text,       // `text`
        NotUsable,  // another type, an odd count, no terminating NUL
        TooLarge,   // the query fails with ERROR_MORE_DATA, whatever the type
    };
    Outcome outcome;
    std::wstring text;
    // An even, unterminated string that fits: Wine's RegQueryValueExW appends the missing
    // NUL (and counts it), so under Wine the read gives the text up to the first NUL.
    bool unterminated;
};
ExpectedStringRead ExpectStringRead(const RandomRegistryValue& value);

// "type 1, " and the data, for a failure message.
std::string DescribeRandomRegistryValue(const RandomRegistryValue& value);

}  // namespace TestSupport
