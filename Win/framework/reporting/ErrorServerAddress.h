// The error server's address. The module does not carry it as plain text: it stores the
// address with every byte shifted, and a static initialiser shifts it back at start-up.
// Only the scheme, the host and the path of the address are used.
#pragma once

#include <cstddef>
#include <string>

namespace VtUI {

// The amount every stored byte is shifted by (modulo 256).
constexpr unsigned char kErrorServerAddressShift = 0x3D;

// Shifts the stored bytes back. A byte that shifts back to zero adds nothing; a zero byte
// is skipped, unless it is the first byte or follows another zero byte: that ends the text.
// At most `count` bytes are read.
std::string DecodeShiftedText(const unsigned char* stored, std::size_t count, unsigned char shift);

// The address the uploads go to (the build's setting unless a test changed it).
std::string GetErrorServerUrl();

// Points this process at another error server. For tests only; call it while no upload runs.
void SetErrorServerUrlForTesting(const std::string& url);

}  // namespace VtUI
